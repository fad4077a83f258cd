#pragma once
// Marks the functions and values a photoline library exports; everything else
// in a library is hidden.
#if defined(_WIN32)
#define PHOTOLINE_API __declspec(dllexport)
#else
#define PHOTOLINE_API __attribute__((visibility("default")))
#endif
