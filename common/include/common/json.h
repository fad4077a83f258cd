#pragma once
// A small ordered JSON value: what every front end prints, one object per line.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace photoline {

class Json {
 public:
  enum class Kind { Null, Bool, Int, Double, String, Array, Object };

  Json() = default;  // null
  Json(std::nullptr_t) {}
  Json(bool b) : kind_(Kind::Bool), bool_(b) {}
  Json(int i) : kind_(Kind::Int), int_(i) {}
  Json(long i) : kind_(Kind::Int), int_(i) {}
  Json(long long i) : kind_(Kind::Int), int_(i) {}
  Json(unsigned i) : kind_(Kind::Int), int_(i) {}
  Json(unsigned long i) : kind_(Kind::Int), int_(static_cast<std::int64_t>(i)) {}
  Json(unsigned long long i) : kind_(Kind::Int), int_(static_cast<std::int64_t>(i)) {}
  Json(double d) : kind_(Kind::Double), double_(d) {}
  // A float prints as the shortest text that reads back as the same float.
  Json(float f) : kind_(Kind::Double), double_(f), single_(true) {}
  Json(const char* s) : kind_(Kind::String), string_(s) {}
  Json(std::string s) : kind_(Kind::String), string_(std::move(s)) {}

  static Json object() { Json j; j.kind_ = Kind::Object; return j; }
  static Json array() { Json j; j.kind_ = Kind::Array; return j; }

  // Object: set a key (kept in insertion order; setting it again replaces the value).
  Json& set(const std::string& key, Json value);
  // Array: append.
  Json& push(Json value);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool asBool() const { return bool_; }
  std::int64_t asInt() const { return kind_ == Kind::Double ? static_cast<std::int64_t>(double_) : int_; }
  double asDouble() const { return kind_ == Kind::Int ? static_cast<double>(int_) : double_; }
  const std::string& asString() const { return string_; }
  const std::vector<Json>& items() const { return items_; }
  const std::vector<std::pair<std::string, Json>>& members() const { return members_; }
  bool has(const std::string& key) const;
  // Object member; a null value when absent.
  const Json& operator[](const std::string& key) const;
  const Json& operator[](std::size_t index) const { return items_.at(index); }
  std::size_t size() const { return kind_ == Kind::Array ? items_.size() : members_.size(); }

  std::string dump() const;
  // Parse one JSON text; throws std::runtime_error on malformed input.
  static Json parse(const std::string& text);
  // The same value as the JSON library's (for the libraries that take or give one).
  static Json fromLibrary(const nlohmann::ordered_json& value);
  nlohmann::ordered_json toLibrary() const;

 private:
  void dumpTo(std::string& out) const;
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::int64_t int_ = 0;
  double double_ = 0;
  bool single_ = false;  // the value was a float
  std::string string_;
  std::vector<Json> items_;
  std::vector<std::pair<std::string, Json>> members_;
};

}  // namespace photoline
