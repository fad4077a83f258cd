#include "common/json_bytes.h"

namespace photoline {
namespace {

// Length of the well-formed UTF-8 character at s[i], 0 when there is none
// (stray continuation, overlong form, surrogate, past U+10FFFF, cut off).
std::size_t characterLength(const std::string& s, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = at(i);
  if (c < 0x80) return 1;
  std::size_t n = 0;
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return n;
}

}  // namespace

std::string shieldStrayBytes(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = characterLength(text, i);
    if (n > 0) {
      out.append(text, i, n);
      i += n;
      continue;
    }
    // U+10FF00 + b in UTF-8: F4 8F BC|BD|BE|BF, 80 + low six bits.
    const unsigned b = static_cast<unsigned char>(text[i++]);
    const unsigned cp = 0x10FF00 + b;
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
  return out;
}

std::string unshieldStrayBytes(const std::string& text) {
  if (text.find("\xF4\x8F") == std::string::npos) return text;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    if (i + 4 <= text.size() && at(i) == 0xF4 && at(i + 1) == 0x8F && at(i + 2) >= 0xBE && at(i + 2) <= 0xBF &&
        at(i + 3) >= 0x80 && at(i + 3) <= 0xBF) {
      // Only U+10FF80..U+10FFFF: a shielded byte is 0x80 or more.
      out.push_back(static_cast<char>(((at(i + 2) & 0x03) << 6) | (at(i + 3) & 0x3F)));
      i += 4;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace photoline
