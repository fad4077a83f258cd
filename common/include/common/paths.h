#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace photoline {

// Narrow a zero-terminated wide path to UTF-8 into a buffer of bufferSize bytes
// (terminator included). Returns false, leaving out as an empty string, when the
// path is null, holds a character that is not a Unicode scalar value, or does
// not fit: a path is refused, never truncated.
bool narrowPath(const wchar_t* wide, char* out, std::size_t bufferSize);

// The same into a std::string, refusing paths that would need more than
// bufferSize bytes with their terminator.
std::optional<std::string> narrowPath(const wchar_t* wide, std::size_t bufferSize);

// UTF-8 to a wide string; invalid bytes become U+FFFD.
std::wstring widenPath(const std::string& utf8);

// folder + '/' + name (no doubled separator when folder already ends in one).
std::string joinPath(const std::string& folder, const std::string& name);

// The part of a path after its last '/' or '\\' (the whole path when it has none).
std::string fileNameOf(const std::string& path);

}  // namespace photoline
