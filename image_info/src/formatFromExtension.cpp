// Which reading route a file takes, from its name alone.
#include <cwchar>
#include <string>

#include "image_info.h"

namespace photoline::image_info {
namespace {

// Extensions are held in upper case and without the dot, because the lookup compares them exactly
// after upper-casing the path's own; a lower-case entry would never match.
struct ExtensionFormat {
  const wchar_t* extension;
  int format;
};

// The image library's own format numbers, and 37 for DNG.
constexpr ExtensionFormat kExtensionFormats[] = {
    {L"BMP", 0},     {L"ICO", 1},     {L"JPG", 2},    {L"JPEG", 2},   {L"JPE", 2},   {L"JNG", 3},
    {L"KOALA", 4},   {L"LBM", 5},     {L"IFF", 5},    {L"MNG", 6},    {L"PBM", 7},   {L"PBMRAW", 8},
    {L"PCD", 9},     {L"PCX", 10},    {L"PGM", 11},   {L"PGMRAW", 12}, {L"PNG", 13}, {L"PPM", 14},
    {L"PPMRAW", 15}, {L"RAS", 16},    {L"TARGA", 17}, {L"TIFF", 18},  {L"TIF", 18},  {L"WBMP", 19},
    {L"PSD", 20},    {L"CUT", 21},    {L"XBM", 22},   {L"XPM", 23},   {L"DDS", 24},  {L"GIF", 25},
    {L"HDR", 26},    {L"FAXG3", 27},  {L"SGI", 28},   {L"EXR", 29},   {L"J2K", 30},  {L"JP2", 31},
    {L"PFM", 32},    {L"PICT", 33},   {L"RAW", 34},   {L"WEBP", 35},  {L"JXR", 36},  {L"DNG", 37},
};

}  // namespace

int formatFromExtension(const wchar_t* path) {
  if (path == nullptr) return kFormatUnknown;
  // The search covers the whole path, not just the file name: "shots.png/scan" yields "PNG/SCAN",
  // which matches no entry.
  const wchar_t* dot = std::wcsrchr(path, L'.');
  // With no dot, or a dot at the very end, the extension stays empty and equals no entry.
  std::wstring extension = dot != nullptr ? std::wstring(dot + 1) : std::wstring();
  for (wchar_t& c : extension)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  for (const auto& entry : kExtensionFormats)
    if (extension == entry.extension) return entry.format;
  // "shot.cr2" ends here as "CR2", so it takes the camera raw route.
  return kFormatUnknown;
}

}  // namespace photoline::image_info
