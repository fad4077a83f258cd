// Escaped bytes in JSON text, for readers that refuse lone surrogates.
#include <cstdio>

#include "common/json_escapes.h"

namespace photoline {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code of a \uXXXX escape at text[i] ('\\' there), or -1.
long escapeAt(const std::string& text, std::size_t i) {
  // The length test comes first, so an index past the end, as in the look-ahead for a second
  // surrogate, gives -1 without touching the text.
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = hexValue(text[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

}  // namespace

bool markEscapedBytes(const std::string& text, std::string& out) {
  if (text.find("\\u") == std::string::npos || text.find("\\u0000") != std::string::npos) return false;
  out.clear();
  bool marked = false;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      if (c == '"') inString = true;
      out.push_back(c);
      continue;
    }
    if (c == '"') {
      inString = false;
      out.push_back(c);
      continue;
    }
    if (c != '\\' || i + 1 >= text.size()) {
      out.push_back(c);
      continue;
    }
    const long v = escapeAt(text, i);
    // Pairs are tested first; otherwise a low half in the escaped-byte range would be taken for a
    // lone one.
    if (v >= 0xD800 && v <= 0xDBFF && escapeAt(text, i + 6) >= 0xDC00 && escapeAt(text, i + 6) <= 0xDFFF) {
      out.append(text, i, 12);  // a pair: one character
      i += 11;
    } else if (v >= 0xDC80 && v <= 0xDCFF) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u0000\\u00%02lx", v - 0xDC00);
      out += buf;
      marked = true;
      i += 5;
    } else {
      // Copying both characters keeps an escaped quote from ending the string and an escaped
      // backslash from starting another escape.
      out.append(text, i, 2);  // any other escape, the character after it included
      ++i;
    }
  }
  if (!marked) out.clear();
  return marked;
}

std::string restoreEscapedBytes(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto next = i + 2 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (s[i] == '\0' && (next == 0xC2 || next == 0xC3)) {
      // Once parsed, the mark for 0xE9 is 00 C3 A9; the low two bits of C3 and the low six of A9
      // give 0xE9 back.
      out.push_back(static_cast<char>(((next & 0x03) << 6) | (static_cast<unsigned char>(s[i + 2]) & 0x3F)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace photoline
