/*
 * Converts paths between UTF-8 bytes and wide strings, and splits and joins them. widenPath
 * carries undecodable bytes as lone low surrogates and narrowPath turns these back into the same
 * bytes, so file names that are not UTF-8 survive the round trip. Both directions rest on the same
 * strict rule that a surrogate is never a character, which keeps escapes distinct from real text.
 */
#include "common/paths.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace photoline {
namespace {

// Surrogate escapes: a byte 0x80..0xFF that is not part of a UTF-8 character
// is carried in a wide path as U+DC80..U+DCFF.
constexpr unsigned long kEscapeBase = 0xDC00;
constexpr unsigned long kEscapedByteFirst = 0xDC80;
constexpr unsigned long kEscapedByteLast = 0xDCFF;

// Append the UTF-8 form of one code point; false for surrogates and values past U+10FFFF.
bool appendUtf8(std::string& out, unsigned long cp) {
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp <= 0x10FFFF) {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    return false;
  }
  return true;
}

// The character at s[0..n): its length (0 when the bytes there are none) and code point.
std::size_t decodeUtf8(const unsigned char* s, std::size_t n, unsigned long& cp) {
  if (n == 0) return 0;
  const unsigned char c = s[0];
  std::size_t len = 0;
  if (c < 0x80) { cp = c; return 1; }
  if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; len = 2; }
  else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; len = 3; }
  else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; len = 4; }
  // A sequence cut off by the end of the input counts as no character, so s is never read past n.
  if (len == 0 || len > n) return 0;
  for (std::size_t k = 1; k < len; ++k) {
    if ((s[k] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[k] & 0x3F);
  }
  // Refuse overlong forms, surrogates and values past the Unicode range.
  static const unsigned long kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // The bytes C0 80 decode to 0, below the two-byte minimum of 0x80, and are refused. This leaves
  // one accepted spelling per character.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

}  // namespace

// Gives nullopt for a null pointer, a character with no UTF-8 form or a result that does not fit;
// a path is never truncated.
std::optional<std::string> narrowPath(const wchar_t* wide, std::size_t bufferSize) {
  if (wide == nullptr || bufferSize == 0) return std::nullopt;
  std::string out;
  for (const wchar_t* p = wide; *p != L'\0'; ++p) {
    const auto cp = static_cast<unsigned long>(*p);
    if (cp >= kEscapedByteFirst && cp <= kEscapedByteLast) {
      // A byte that was no UTF-8 when the path was widened: the byte itself again.
      out.push_back(static_cast<char>(cp - kEscapeBase));
    } else if (!appendUtf8(out, cp)) {
      return std::nullopt;
    }
    // One byte is kept for the terminator, so a bufferSize of 5 admits at most 4 bytes.
    if (out.size() + 1 > bufferSize) return std::nullopt;
  }
  return out;
}

bool narrowPath(const wchar_t* wide, char* out, std::size_t bufferSize) {
  if (out == nullptr || bufferSize == 0) return false;
  // A failed conversion leaves an empty string, not old buffer contents. The extra byte copied
  // below is the terminator, for which the other overload left room.
  out[0] = '\0';
  const auto narrowed = narrowPath(wide, bufferSize);
  if (!narrowed) return false;
  std::memcpy(out, narrowed->c_str(), narrowed->size() + 1);
  return true;
}

std::size_t utf8CharLength(const char* s, std::size_t n) {
  unsigned long cp = 0;
  return decodeUtf8(reinterpret_cast<const unsigned char*>(s), n, cp);
}

// Stops at a zero unit or at capacity, so the input need not be terminated when it fills its
// buffer.
std::string utf16ToUtf8(const char16_t* units, std::size_t capacity) {
  std::string out;
  for (std::size_t i = 0; i < capacity && units[i] != 0; ++i) {
    unsigned long c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < capacity && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // An unpaired half becomes the replacement character, since appendUtf8 would refuse it and
      // the unit would vanish.
      c = 0xFFFD;
    }
    appendUtf8(out, c);
  }
  return out;
}

std::wstring widenPath(const std::string& utf8) {
  std::wstring out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned long cp = 0;
    const std::size_t len = decodeUtf8(s + i, n - i, cp);
    if (len == 0) {
      out.push_back(static_cast<wchar_t>(kEscapeBase + s[i]));  // s[i] >= 0x80: ASCII always decodes
      // Advances a single byte, so a valid character right after a stray byte is still recognised.
      ++i;
    } else {
      out.push_back(static_cast<wchar_t>(cp));
      i += len;
    }
  }
  return out;
}

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + '/' + name;
}

std::string fileNameOf(const std::string& path) {
  // Backslashes count as separators too. A path ending in a separator yields an empty name.
  const auto pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Links are resolved first, so the folder is that of the real file. The path must exist; otherwise
// the result is empty.
std::string resolvedFolderOf(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) return {};
  std::string folder(resolved);
  const std::size_t slash = folder.rfind('/');
  // The root keeps its slash: "/a" gives "/", while "/usr/bin/a" gives "/usr/bin".
  return slash == std::string::npos ? std::string() : folder.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace photoline
