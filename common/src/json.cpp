/*
 * Turns Json values into one-line text and reads such text back, keeping strings whose bytes are
 * not UTF-8. Writing recurses through the value and appends to a single string. Reading first
 * restores bytes written as escapes, and only when that parse fails tries again with raw stray
 * bytes shielded. Two further helpers carry floats through double without spurious digits.
 */
#include "common/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/json_bytes.h"
#include "common/json_escapes.h"
#include "common/paths.h"

namespace photoline {
namespace {

void writeString(std::string& out, const std::string& s) {
  out.push_back('"');
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      const std::size_t len = utf8CharLength(s.data() + i, s.size() - i);
      if (len == 0) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\udc%02x", c);
        out += buf;
      } else {
        out.append(s, i, len);
        // The loop's own ++i takes the last step of the character.
        i += len - 1;
      }
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// JSON has no NaN or infinity, so both become null. Other values get the shortest digits that read
// back as the same double.
void writeDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, d);
  const std::size_t start = out.size();
  out.append(buf, res.ptr);
  // Keeps a whole number a float when read back: 1.0 comes from to_chars as "1" and leaves as
  // "1.0". The search begins at start because earlier text in out may hold a dot or an e.
  if (out.find_first_of(".eE", start) == std::string::npos) out += ".0";
}

void writeValue(std::string& out, const Json& value) {
  using V = Json::value_t;
  switch (value.type()) {
    case V::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case V::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    case V::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case V::number_float: writeDouble(out, value.get<double>()); break;
    case V::string: writeString(out, value.get_ref<const std::string&>()); break;
    case V::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& item : value) {
        if (!first) out += ", ";
        first = false;
        writeValue(out, item);
      }
      out.push_back(']');
      break;
    }
    case V::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, item] : value.items()) {
        if (!first) out += ", ";
        first = false;
        writeString(out, key);
        out += ": ";
        writeValue(out, item);
      }
      out.push_back('}');
      break;
    }
    default: out += "null"; break;  // null, and what JSON text cannot hold
  }
}

// Strings (keys too) read from shielded or marked text get their bytes back through fn.
void restoreStrings(Json& value, std::string (*fn)(const std::string&)) {
  if (value.is_string()) {
    value = fn(value.get_ref<const std::string&>());
  } else if (value.is_array()) {
    for (auto& item : value) restoreStrings(item, fn);
  } else if (value.is_object()) {
    // Keys cannot be changed in place, so the object is rebuilt. Should two keys restore to the
    // same name, the later one wins.
    Json restored = Json::object();
    for (auto& [key, item] : value.items()) {
      restoreStrings(item, fn);
      restored[fn(key)] = std::move(item);
    }
    value = std::move(restored);
  }
}

}  // namespace

std::string jsonText(const Json& value) {
  std::string out;
  writeValue(out, value);
  return out;
}

Json parseJson(const std::string& text) {
  try {
    // A name that is no UTF-8 comes as \udcXY escapes, which the parser refuses alone.
    std::string marked;
    if (markEscapedBytes(text, marked)) {
      Json value = Json::parse(marked);
      restoreStrings(value, restoreEscapedBytes);
      return value;
    }
    return Json::parse(text);
  } catch (const Json::parse_error&) {
    // Or as its bytes, written as they are.
    const std::string shielded = shieldStrayBytes(text);
    // Unchanged text had no stray bytes, and a second parse would only fail the same way.
    if (shielded != text) {
      try {
        Json value = Json::parse(shielded);
        restoreStrings(value, unshieldStrayBytes);
        return value;
      } catch (const Json::parse_error&) {
      }
    }
    // The inner handler has finished by now, so this rethrows the first parse error, not the one
    // from the shielded text.
    throw;
  }
}

// Goes through the float's shortest decimal form: 0.1f gives 0.1, where a plain cast would give
// 0.10000000149011612.
double floatValue(float value) {
  if (!std::isfinite(value)) return value;
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value);
  double shortest = 0;
  std::from_chars(buf, res.ptr, shortest);
  return shortest;
}

// The way back from floatValue: rounding to float first recovers the value the float really held.
double exactFloat(double shortest) { return static_cast<double>(static_cast<float>(shortest)); }

}  // namespace photoline
