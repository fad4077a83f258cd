// The line's JSON text: the writer as it was before the lines became
// nlohmann's ordered JSON, kept word for word, against the writer of today on
// random values and random names; the reader; float measurements.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/paths.h"

namespace photoline {
namespace {

// Steps from one character to the next by the length utf8CharLength reports, and stops at the
// first position where it reports 0, meaning the bytes there form no character. Empty text passes,
// since the loop never runs.
bool isUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t len = utf8CharLength(text.data() + i, text.size() - i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

// The writer of the command's own JSON value, as it was.
class LegacyJson {
 public:
  // Decides which one of the value fields dumpTo reads; the others keep their defaults and are
  // ignored.
  enum class Kind { Null, Bool, Int, Double, String, Array, Object };

  LegacyJson() = default;
  LegacyJson(bool b) : kind_(Kind::Bool), bool_(b) {}
  LegacyJson(std::int64_t i) : kind_(Kind::Int), int_(i) {}
  LegacyJson(double d) : kind_(Kind::Double), double_(d) {}
  // Widening a float to double loses nothing, but the shortest text for the two differs. single_
  // remembers where the value came from, so that dumpTo narrows it again and 0.6f prints as 0.6
  // instead of 0.6000000238418579.
  LegacyJson(float f) : kind_(Kind::Double), double_(f), single_(true) {}
  LegacyJson(std::string s) : kind_(Kind::String), string_(std::move(s)) {}
  static LegacyJson object() { LegacyJson j; j.kind_ = Kind::Object; return j; }
  static LegacyJson array() { LegacyJson j; j.kind_ = Kind::Array; return j; }
  // A key already present gets its new value at its old place, so setting a, b, a leaves the order
  // a, b. The random objects repeat keys on purpose, and the comparison holds only if both sides
  // treat them this way.
  LegacyJson& set(const std::string& key, LegacyJson value) {
    for (auto& m : members_) {
      if (m.first == key) {
        m.second = std::move(value);
        return *this;
      }
    }
    members_.emplace_back(key, std::move(value));
    return *this;
  }
  // Leaves kind_ alone: items print only in a value that came from array().
  LegacyJson& push(LegacyJson value) {
    items_.push_back(std::move(value));
    return *this;
  }
  std::string dump() const {
    std::string out;
    dumpTo(out);
    return out;
  }

 private:
  // Used for member names and string values alike, so both follow the same escaping rules.
  static void dumpString(std::string& out, const std::string& s) {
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
          // The loop's own ++i takes the last step: for a two-byte character i moves on by one
          // here and by one there.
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
  void dumpTo(std::string& out) const {
    switch (kind_) {
      case Kind::Null: out += "null"; break;
      case Kind::Bool: out += bool_ ? "true" : "false"; break;
      case Kind::Int: out += std::to_string(int_); break;
      case Kind::Double: {
        // JSON has no spelling for infinity or NaN.
        if (!std::isfinite(double_)) {
          out += "null";
          break;
        }
        char buf[64];
        // Without a precision, to_chars writes the shortest text that reads back as the same value
        // of the type it is given, so the choice of overload decides the digits. It adds no
        // terminator, hence the string is built up to res.ptr. A whole number such as 3.0 comes
        // out as "3" and needs the suffix below.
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
  Kind kind_ = Kind::Null;
  bool bool_ = false;
  std::int64_t int_ = 0;
  double double_ = 0;
  bool single_ = false;
  std::string string_;
  std::vector<LegacyJson> items_;
  // A vector of pairs keeps the members in the order they were first set, which is the order they
  // print in.
  std::vector<std::pair<std::string, LegacyJson>> members_;
};

// One random value built both ways: names of random bytes (UTF-8, Latin-1,
// cut-off characters, controls), integers over the whole range, doubles of
// random bits (infinities and NaN too), floats as the checks give them.
struct Pair {
  LegacyJson legacy;
  Json today;
};

// Joins up to five pieces, about a quarter of them a single random byte. Neighbours can combine:
// "\xc3" followed by "\x80" makes one valid character. The last piece is a literal backslash and
// letters, which must not be confused with an escaped stray byte.
std::string randomName(std::mt19937_64& rng) {
  static const std::string pieces[] = {"a", "Z", "photo", ".png", " ", "\"", "\\", "\n", "\t", "\x01", "\x1f", "\x7f",
                                       "\xc3\xa9", "\xe5\x86\x99", "\xf0\x9f\x93\xb7", "\xff", "\xe9", "\xc3",
                                       "\xed\xb3\xbf", "\x80", "\xf4\x90\x80\x80", "/", "\\udcff"};
  std::string s;
  const int n = static_cast<int>(rng() % 6);
  for (int i = 0; i < n; ++i) {
    if (rng() % 4 == 0) s.push_back(static_cast<char>(rng() % 256));
    else s += pieces[rng() % (sizeof pieces / sizeof pieces[0])];
  }
  return s;
}

// Arrays and objects are drawn only at depths 0 to 2; from depth 3 the choice is among the six
// plain kinds, which ends the recursion.
Pair randomValue(std::mt19937_64& rng, int depth) {
  switch (rng() % (depth > 2 ? 6 : 8)) {
    case 0: return {LegacyJson(), Json()};
    case 1: {
      const bool b = rng() % 2 == 0;
      return {LegacyJson(b), Json(b)};
    }
    case 2: {
      // A third of the draws span all 64 bits, the rest lie between -1000 and 999.
      const std::int64_t i = rng() % 3 == 0 ? static_cast<std::int64_t>(rng()) : static_cast<std::int64_t>(rng() % 2000) - 1000;
      return {LegacyJson(i), Json(i)};
    }
    case 3: {
      const std::uint64_t bits = rng();
      double d = 0;
      std::memcpy(&d, &bits, sizeof d);
      // Half the draws become thousandths from 0 to 99.999, which now and then are whole and so
      // exercise the ".0" suffix.
      if (rng() % 2 == 0) d = static_cast<double>(rng() % 100000) / 1000.0;
      return {LegacyJson(d), Json(d)};
    }
    case 4: {
      const std::uint32_t bits = static_cast<std::uint32_t>(rng());
      float f = 0;
      std::memcpy(&f, &bits, sizeof f);
      if (rng() % 2 == 0) f = static_cast<float>(rng() % 100000) / 99991.0f;
      // Json stores a double and has no counterpart to single_, so floatValue has to supply a
      // double that prints with the float's short digits.
      return {LegacyJson(f), Json(floatValue(f))};
    }
    case 5: {
      const std::string s = randomName(rng);
      return {LegacyJson(s), Json(s)};
    }
    case 6: {
      Pair p{LegacyJson::array(), Json::array()};
      for (int n = static_cast<int>(rng() % 5); n > 0; --n) {
        Pair item = randomValue(rng, depth + 1);
        p.legacy.push(std::move(item.legacy));
        p.today.push_back(std::move(item.today));
      }
      return p;
    }
    default: {
      Pair p{LegacyJson::object(), Json::object()};
      for (int n = static_cast<int>(rng() % 6); n > 0; --n) {
        // Two names in three are a single letter from a to d, so repeated keys are common.
        const std::string key = rng() % 3 == 0 ? randomName(rng) : std::string(1, static_cast<char>('a' + rng() % 4));
        Pair item = randomValue(rng, depth + 1);
        p.legacy.set(key, std::move(item.legacy));
        p.today[key] = std::move(item.today);
      }
      return p;
    }
  }
}

TEST(JsonText, WritesWhatTheLegacyWriterWrote) {
  std::mt19937_64 rng(20270104);
  for (int i = 0; i < 20000; ++i) {
    const Pair p = randomValue(rng, 0);
    const std::string legacy = p.legacy.dump();
    ASSERT_EQ(jsonText(p.today), legacy) << "value " << i;
    // Holds even for names with stray bytes, because those are written as ASCII escapes.
    ASSERT_TRUE(isUtf8(legacy));
  }
}

TEST(JsonText, FloatsWriteAsTheFloatAndGiveItsBitsBack) {
  // Every float exponent, with random mantissas.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const std::uint32_t bits = static_cast<std::uint32_t>(rng());
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    // NaN equals nothing, itself included, so the exactFloat comparison below could not hold for
    // it.
    if (!std::isfinite(f)) continue;
    ASSERT_EQ(jsonText(Json(floatValue(f))), LegacyJson(f).dump()) << bits;
    ASSERT_EQ(exactFloat(floatValue(f)), static_cast<double>(f)) << bits;
  }
  EXPECT_EQ(jsonText(Json(floatValue(0.0020805998f))), "0.0020805998");
  EXPECT_EQ(jsonText(Json(floatValue(0.6f))), "0.6");
  EXPECT_EQ(jsonText(Json(floatValue(1.0f))), "1.0");
  EXPECT_EQ(jsonText(Json(0.1)), "0.1");
  // The same float as 0.6 above, widened without floatValue: the digits of the nearest double
  // show.
  EXPECT_EQ(jsonText(Json(static_cast<double>(0.6f))), "0.6000000238418579");
}

TEST(JsonText, WriteAndParseRoundTrip) {
  Json j = Json::object();
  j["a"] = 1;
  j["b"] = 2.5;
  j["c"] = "x \"q\"\n\xc3\xa9";
  j["d"] = nullptr;
  j["e"] = Json::array({true, 3});
  const std::string text = jsonText(j);
  EXPECT_EQ(text, "{\"a\": 1, \"b\": 2.5, \"c\": \"x \\\"q\\\"\\n\xc3\xa9\", \"d\": null, \"e\": [true, 3]}");
  // Compares text with text, so member order, spacing and number forms must all survive the parse.
  EXPECT_EQ(jsonText(parseJson(text)), text);
  EXPECT_EQ(jsonText(Json(3.0)), "3.0");
  EXPECT_THROW(parseJson("{\"a\": }"), Json::parse_error);
  // A name that is not UTF-8 is printed as its bytes and read back as them.
  const Json name = Json{{"path", "bad\xff\xc3(.png"}};
  // 0xff starts no character and 0xc3 is followed by "(" instead of a continuation byte, so both
  // are stray.
  EXPECT_EQ(parseJson(jsonText(name))["path"].get<std::string>(), "bad\xff\xc3(.png");
  EXPECT_EQ(parseJson("{\"path\": \"bad\xff(.png\"}")["path"].get<std::string>(), "bad\xff(.png");  // as bytes
  // A stray byte in the name must not hide the missing value after the colon.
  EXPECT_THROW(parseJson("{\"a\xff\": }"), Json::parse_error);
}

TEST(Json, BytesThatAreNoUtf8AreWrittenAsSurrogateEscapesAndReadBack) {
  struct Case {
    std::string bytes, json;
  };
  const Case cases[] = {
      {"photo\xff.png", "\"photo\\udcff.png\""},
      {"caf\xc3\xa9\xe9", "\"caf\xc3\xa9\\udce9\""},             // a character, then a Latin-1 byte
      {"\xed\xb3\xbf", "\"\\udced\\udcb3\\udcbf\""},             // an encoded surrogate is three bytes
      {"\xe6\xbc", "\"\\udce6\\udcbc\""},                        // a cut-off character
      {std::string("a\x80\"b", 4), "\"a\\udc80\\\"b\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // One member with the same bytes as name and value checks both places at once.
    const std::string text = jsonText(Json{{c.bytes, c.bytes}});
    EXPECT_EQ(text, "{" + c.json + ": " + c.json + "}");
    EXPECT_TRUE(isUtf8(text));
    const Json back = parseJson(text);
    // Stops here on a wrong size, since begin() of an empty object must not be dereferenced.
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back.begin().key(), c.bytes);
    EXPECT_EQ(back.begin().value().get<std::string>(), c.bytes);
  }
  // Escapes that are no escaped byte keep their meaning.
  EXPECT_EQ(parseJson("[\"\\\\udcff\", \"\\ud83d\\ude00\\udcff\"]")[0].get<std::string>(), "\\udcff");
  EXPECT_EQ(parseJson("[\"\\\\udcff\", \"\\ud83d\\ude00\\udcff\"]")[1].get<std::string>(), "\xf0\x9f\x98\x80\xff");
  EXPECT_THROW(parseJson("[\"\\udc7f\"]"), Json::parse_error);  // no byte: refused as before
}

}  // namespace
}  // namespace photoline
