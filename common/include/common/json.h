#pragma once
// The JSON value of every line the front ends write and read, and its text:
// nlohmann's ordered JSON (keys kept in the order they were set) with the
// project's own writer and reader.
#include <string>

#include <nlohmann/json.hpp>

namespace photoline {

using Json = nlohmann::ordered_json;

// The value as one line of text: keys in order, ", " between items and ": "
// after keys; an integer as its digits; a double as the shortest text that
// reads back as the same double (with ".0" when that has no point or
// exponent, so it stays recognisable as one), null when it is not finite;
// strings as UTF-8, a byte that is no part of a UTF-8 character (a file name
// in another encoding) written as the escape \udcXY, the surrogate escape of
// byte 0xXY, so the text stays UTF-8 and the bytes can be had back
// (parseJson here; os.fsencode(json.loads(...)) in Python).
std::string jsonText(const Json& value);

// One JSON text with its strings' bytes back: from \udcXY escapes, and from
// bytes that are not UTF-8 written as they are. Json::parse_error (of the
// text as given) when it is not JSON.
Json parseJson(const std::string& text);

// A float measurement as the double of its shortest decimal text (0.6f is
// 0.6, not 0.6000000238418579): written, it reads as the float does.
double floatValue(float value);
// The float's own binary value back from floatValue's double.
double exactFloat(double shortest);

}  // namespace photoline
