#pragma once
// Internal routines of PictureFacts: one reading route per file kind, the
// profile description, and the exiftool colour-space guess.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "PictureFacts/PictureFacts.h"
#include "icc/profile_description.h"

namespace photoline::picture_facts {

// Paths are narrowed into buffers of this many bytes (terminator included).
constexpr std::size_t kPathBufferBytes = 260;

// Image-library format numbers that pick a route of their own.
constexpr int kFormatUnknown = -1;  // camera raw route
constexpr int kFormatJpeg = 2;
constexpr int kFormatPng = 13;
constexpr int kFormatDng = 37;

// ICC description text of the profile name fields.
constexpr std::size_t kNameUnits = 256;  // UTF-16 units, terminator included

// The image library's format number for the path's extension (the text after
// its last '.', ASCII upper-cased), 37 for DNG, -1 for anything else.
int formatFromExtension(const wchar_t* path);

using photoline::profileDescription;  // ICC description text (Little CMS)

// The record every call starts from.
ImageInfo initialImageInfo();
ProfileInfo initialProfileInfo();

// Store text as zero-terminated UTF-16, cut to the field's 255 units (a
// character that needs two units is left out whole rather than split).
void setName(char16_t (&name)[kNameUnits], const std::wstring& text);
bool nameIsEmpty(const char16_t (&name)[kNameUnits]);

// The path narrowed to UTF-8 within kPathBufferBytes; nullopt when it does not fit.
std::optional<std::string> narrowImagePath(const wchar_t* path);

// Reading routes. A null path is one that could not be narrowed: the file
// cannot be opened.
void readPngInfo(const char* path, ImageInfo& info);
void readPngProfile(const char* path, ProfileInfo& profile);
void readRawInfo(const char* path, ImageInfo& info);
void readRawProfile(const char* path, ProfileInfo& profile);
// Returns false when the image library could not load the file (status 5 set).
bool readImageLibraryInfo(int format, const char* path, ImageInfo& info);
void readImageLibraryProfile(int format, const char* path, ProfileInfo& profile);

// exiftool's arguments for one image path (the path last, kept from reading as an option).
std::vector<std::string> exiftoolArguments(const std::string& path);
// Run a program and return what it wrote to standard output, captured
// through a temporary file that is removed afterwards.
std::string runAndCapture(const std::vector<std::string>& argv);
// The guess from exiftool's captured output; prints one debug line per line.
std::string guessFromExiftoolOutput(const std::string& captured);
// "Adobe RGB (1998)", "sRGB IEC61966-2.1" or empty, from exiftool's tags.
std::wstring guessColorSpace(const wchar_t* path);

}  // namespace photoline::picture_facts
