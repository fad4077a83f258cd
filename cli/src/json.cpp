#include "json.h"

#include <nlohmann/json.hpp>

#include "common/json_bytes.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "common/paths.h"

namespace photoline::cli {

Json& Json::set(const std::string& key, Json value) {
  for (auto& m : members_) {
    if (m.first == key) {
      m.second = std::move(value);
      return *this;
    }
  }
  members_.emplace_back(key, std::move(value));
  return *this;
}

Json& Json::push(Json value) {
  items_.push_back(std::move(value));
  return *this;
}

bool Json::has(const std::string& key) const {
  for (const auto& m : members_)
    if (m.first == key) return true;
  return false;
}

const Json& Json::operator[](const std::string& key) const {
  static const Json kNull;
  for (const auto& m : members_)
    if (m.first == key) return m.second;
  return kNull;
}

namespace {

// Strings are written as UTF-8. A byte that is no part of a UTF-8 character
// (a file name in another encoding, say) is written as the escape \udcXY, the
// surrogate escape of byte 0xXY, so the text stays UTF-8 and the bytes can be
// had back (Json::parse here; os.fsencode(json.loads(...)) in Python).
void dumpString(std::string& out, const std::string& s) {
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

}  // namespace

void Json::dumpTo(std::string& out) const {
  switch (kind_) {
    case Kind::Null: out += "null"; break;
    case Kind::Bool: out += bool_ ? "true" : "false"; break;
    case Kind::Int: out += std::to_string(int_); break;
    case Kind::Double: {
      if (!std::isfinite(double_)) {
        out += "null";
        break;
      }
      char buf[64];
      const auto res = single_ ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(double_))
                               : std::to_chars(buf, buf + sizeof buf, double_);
      std::string text(buf, res.ptr);
      // Keep a double recognisable as one.
      if (text.find_first_of(".eE") == std::string::npos) text += ".0";
      out += text;
      break;
    }
    case Kind::String: dumpString(out, string_); break;
    case Kind::Array: {
      out.push_back('[');
      for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i) out += ", ";
        items_[i].dumpTo(out);
      }
      out.push_back(']');
      break;
    }
    case Kind::Object: {
      out.push_back('{');
      for (std::size_t i = 0; i < members_.size(); ++i) {
        if (i) out += ", ";
        dumpString(out, members_[i].first);
        out += ": ";
        members_[i].second.dumpTo(out);
      }
      out.push_back('}');
      break;
    }
  }
}

std::string Json::dump() const {
  std::string out;
  dumpTo(out);
  return out;
}

namespace {

// The library's value as ours; with `unshield`, strings get their stray bytes back.
Json convert(const nlohmann::ordered_json& value, bool unshield) {
  using V = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case V::boolean: return Json(value.get<bool>());
    case V::number_integer: return Json(value.get<std::int64_t>());
    case V::number_unsigned: return Json(static_cast<std::int64_t>(value.get<std::uint64_t>()));
    case V::number_float: return Json(value.get<double>());
    case V::string: {
      const auto& text = value.get_ref<const std::string&>();
      return Json(unshield ? unshieldStrayBytes(text) : text);
    }
    case V::array: {
      Json out = Json::array();
      for (const auto& item : value) out.push(convert(item, unshield));
      return out;
    }
    case V::object: {
      Json out = Json::object();
      for (const auto& [key, item] : value.items()) out.set(unshield ? unshieldStrayBytes(key) : key, convert(item, unshield));
      return out;
    }
    default: return Json();
  }
}

}  // namespace

Json Json::fromLibrary(const nlohmann::ordered_json& value) { return convert(value, false); }

nlohmann::ordered_json Json::toLibrary() const {
  switch (kind_) {
    case Kind::Null: return nullptr;
    case Kind::Bool: return bool_;
    case Kind::Int: return int_;
    case Kind::Double: return double_;
    case Kind::String: return string_;
    case Kind::Array: {
      nlohmann::ordered_json out = nlohmann::ordered_json::array();
      for (const auto& item : items_) out.push_back(item.toLibrary());
      return out;
    }
    case Kind::Object: {
      nlohmann::ordered_json out = nlohmann::ordered_json::object();
      for (const auto& [key, item] : members_) out[key] = item.toLibrary();
      return out;
    }
  }
  return nullptr;
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code of a \uXXXX escape at text[i] ('\\' there), or -1.
long escapeAt(const std::string& text, std::size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int h = hexValue(text[k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// The JSON library refuses a lone surrogate escape. Each escaped byte \udcXY
// (one that follows no high surrogate) is handed to it as \u0000 + \u00XY
// instead, and restoreBytes turns that pair back into the byte. A text that
// holds \u0000 of its own is left as it is.
bool markEscapedBytes(const std::string& text, std::string& out) {
  if (text.find("\\u") == std::string::npos || text.find("\\u0000") != std::string::npos) return false;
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
      out.append(text, i, 2);  // any other escape, the character after it included
      ++i;
    }
  }
  return marked;
}

std::string restoreBytes(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto next = i + 2 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (s[i] == '\0' && (next == 0xC2 || next == 0xC3)) {
      out.push_back(static_cast<char>(((next & 0x03) << 6) | (static_cast<unsigned char>(s[i + 2]) & 0x3F)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

Json restoreBytes(const Json& value) {
  switch (value.kind()) {
    case Json::Kind::String: return Json(restoreBytes(value.asString()));
    case Json::Kind::Array: {
      Json out = Json::array();
      for (const auto& item : value.items()) out.push(restoreBytes(item));
      return out;
    }
    case Json::Kind::Object: {
      Json out = Json::object();
      for (const auto& [key, item] : value.members()) out.set(restoreBytes(key), restoreBytes(item));
      return out;
    }
    default: return value;
  }
}

}  // namespace

Json Json::parse(const std::string& text) {
  try {
    std::string marked;
    if (markEscapedBytes(text, marked)) return restoreBytes(fromLibrary(nlohmann::ordered_json::parse(marked)));
    return fromLibrary(nlohmann::ordered_json::parse(text));
  } catch (const nlohmann::ordered_json::exception& e) {
    // Names that are not UTF-8 are written as their bytes: read them back as such.
    const std::string shielded = shieldStrayBytes(text);
    if (shielded != text) {
      try {
        return convert(nlohmann::ordered_json::parse(shielded), true);
      } catch (const nlohmann::ordered_json::exception&) {
      }
    }
    throw std::runtime_error(std::string("bad JSON: ") + e.what());
  }
}

}  // namespace photoline::cli
