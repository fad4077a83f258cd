#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace photoline {

// File names are bytes; a wide path carries them as Unicode with surrogate
// escapes: bytes that form UTF-8 characters are those characters, and every
// other byte 0xXY (0x80..0xFF) is the code U+DCXY. widenPath and narrowPath
// are exact inverses, so a wide path always names the file its bytes name.

// Narrow a zero-terminated wide path to its bytes (UTF-8, with each U+DC80..U+DCFF
// back to the byte it stands for) into a buffer of bufferSize bytes (terminator
// included). Returns false, leaving out as an empty string, when the path is
// null, holds a code that is neither a Unicode scalar value nor an escaped byte
// (a surrogate outside U+DC80..U+DCFF, a value past U+10FFFF), or does not fit:
// a path is refused, never truncated or guessed at.
bool narrowPath(const wchar_t* wide, char* out, std::size_t bufferSize);

// The same into a std::string, refusing paths that would need more than
// bufferSize bytes with their terminator.
std::optional<std::string> narrowPath(const wchar_t* wide, std::size_t bufferSize);

// Path bytes to a wide string: UTF-8 characters decoded, every byte that is not
// part of one (a stray 0xFF, a cut-off sequence, an overlong form, an encoded
// surrogate) escaped as U+DC00 + the byte.
std::wstring widenPath(const std::string& utf8);

// Bytes of the UTF-8 character at the start of s[0..n): 1 to 4, or 0 when the
// bytes there form none (a stray continuation byte, a cut-off or overlong
// sequence, an encoded surrogate, a value past U+10FFFF, or n == 0).
std::size_t utf8CharLength(const char* s, std::size_t n);

// Zero-terminated UTF-16 of at most capacity units (a name in a fixed-size
// record) as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16ToUtf8(const char16_t* units, std::size_t capacity);

// folder + '/' + name (no doubled separator when folder already ends in one).
std::string joinPath(const std::string& folder, const std::string& name);

// The part of a path after its last '/' or '\\' (the whole path when it has none).
std::string fileNameOf(const std::string& path);

// The folder holding `path` once its links are resolved ("/proc/self/exe"
// gives this program's folder); "" when it cannot be told.
std::string resolvedFolderOf(const std::string& path);

}  // namespace photoline
