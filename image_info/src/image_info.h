#pragma once
// Internal routines of PictureFacts: one reading route per file kind, the
// profile description, and the exiftool colour-space guess. The image
// library (FreeImage) and LibRaw read outside files only in the helper
// program photoline-facts-reader; the library asks it and reads its reply.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PictureFacts/PictureFacts.h"
#include "icc/profile_description.h"

// The image library's bitmap, declared only: FreeImage.h itself is included
// by the helper's sources alone.
struct FIBITMAP;

namespace photoline::image_info {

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

// The helper program that reads files with the image library and LibRaw.
constexpr const char* kFactsReader = "photoline-facts-reader";

// What the image library makes of a file.
struct LibraryFacts {
  bool loaded = false;  // false: no bitmap
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bitsPerPixel = 0;
  std::int32_t channels = -1;
  std::int32_t colorType = 0;
  bool transparent = false;
  std::string icc;  // the ICC profile's bytes, empty without one
};

// What LibRaw makes of a camera raw file.
struct RawFacts {
  bool opened = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::string profile;  // the embedded colour profile's bytes
};

// In the helper: the image library's facts of a file. A JPEG is read
// without its pixels (its header and markers give every fact); every other
// format is loaded whole. `wholePicture` loads a JPEG whole too (the way
// the facts were first read, kept for comparison).
LibraryFacts readLibraryFacts(int format, const char* path, bool wholePicture = false);
// In the helper, loading a file through the image library: the bitmap the
// library makes of the file, or null when it cannot load it. Formats whose
// loaders run away on a damaged file (endless reads at its end, writes past
// their buffers, a picture made of nothing) read through a handle that stops
// the load once the loader asks for bytes past the end; every other format
// loads exactly as FreeImage_Load does. `flags` go to the format's loader.
FIBITMAP* loadBitmap(int format, const char* path, int flags);
// In the helper: LibRaw's facts. `forInfo` also asks for the image buffer
// after a successful open, as the full record always has.
RawFacts readRawFacts(const char* path, bool forInfo);

// The replies the helper writes and the library reads back; nullopt for a
// reply that is cut or malformed.
std::string encodeLibraryFacts(const LibraryFacts& facts);
std::optional<LibraryFacts> decodeLibraryFacts(const std::string& reply);
std::string encodeRawFacts(const RawFacts& facts);
std::optional<RawFacts> decodeRawFacts(const std::string& reply);

// Ask the helper; nullopt when it did not finish (crashed, ran out of its
// memory or time, or could not be started) or its reply is malformed.
std::optional<LibraryFacts> libraryFactsOf(int format, const char* path);
std::optional<RawFacts> rawFactsOf(const char* path, bool forInfo);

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
// exiftool's output for the colour-space tags of one file (the arguments of
// exiftoolArguments): the first file a process asks about goes to a fresh
// exiftool, later ones to one exiftool kept running for the process, which
// gives the same output; a fresh one whenever the kept one cannot answer.
std::string colorSpaceTags(const std::string& path);
// The kept exiftool's output alone (started when needed); nullopt when it
// cannot give one.
std::optional<std::string> keptExiftoolOutput(const std::string& path);
// The process group of the kept exiftool and its relay; -1 when none runs.
int keptExiftoolGroup();
// The guess from exiftool's captured output; prints one debug line per line.
std::string guessFromExiftoolOutput(const std::string& captured);
// True when the file (of this extension format) is a plain JPEG or PNG in
// which exiftool can find none of the colour-space tags: its output for the
// file would be empty. False for anything else, or when unsure.
bool holdsNoColorTags(int format, const char* path);
// "Adobe RGB (1998)", "sRGB IEC61966-2.1" or empty, from exiftool's tags.
std::wstring guessColorSpace(const wchar_t* path);

}  // namespace photoline::image_info
