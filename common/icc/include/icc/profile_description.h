#pragma once
#include <cstddef>
#include <string>

namespace photoline {

// Description text ("en", "US") of ICC profile bytes, read with Little CMS;
// empty when the bytes are no profile it can open or it has no description.
std::wstring profileDescription(const void* data, std::size_t size);

}  // namespace photoline
