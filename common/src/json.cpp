#include "common/json.h"

#include <nlohmann/json.hpp>

#include "common/json_bytes.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "common/json_escapes.h"
#include "common/paths.h"

namespace photoline {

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

using Restore = std::string (*)(const std::string&);

// The library's value as ours; with `restore`, strings (keys too) get their
// stray or escaped bytes back through it.
Json convert(const nlohmann::ordered_json& value, Restore restore) {
  using V = nlohmann::ordered_json::value_t;
  switch (value.type()) {
    case V::boolean: return Json(value.get<bool>());
    case V::number_integer: return Json(value.get<std::int64_t>());
    case V::number_unsigned: return Json(static_cast<std::int64_t>(value.get<std::uint64_t>()));
    case V::number_float: return Json(value.get<double>());
    case V::string: {
      const auto& text = value.get_ref<const std::string&>();
      return Json(restore != nullptr ? restore(text) : text);
    }
    case V::array: {
      Json out = Json::array();
      for (const auto& item : value) out.push(convert(item, restore));
      return out;
    }
    case V::object: {
      Json out = Json::object();
      for (const auto& [key, item] : value.items()) out.set(restore != nullptr ? restore(key) : key, convert(item, restore));
      return out;
    }
    default: return Json();
  }
}

}  // namespace

Json Json::fromLibrary(const nlohmann::ordered_json& value) { return convert(value, nullptr); }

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

Json Json::parse(const std::string& text) {
  try {
    std::string marked;
    if (markEscapedBytes(text, marked)) return convert(nlohmann::ordered_json::parse(marked), restoreEscapedBytes);
    return fromLibrary(nlohmann::ordered_json::parse(text));
  } catch (const nlohmann::ordered_json::exception& e) {
    // Names that are not UTF-8 are written as their bytes: read them back as such.
    const std::string shielded = shieldStrayBytes(text);
    if (shielded != text) {
      try {
        return convert(nlohmann::ordered_json::parse(shielded), unshieldStrayBytes);
      } catch (const nlohmann::ordered_json::exception&) {
      }
    }
    throw std::runtime_error(std::string("bad JSON: ") + e.what());
  }
}

}  // namespace photoline
