#pragma once
// JSON text that may hold bytes that are not UTF-8 (a Linux file name can be
// any bytes, and the CLI writes such names as they are). A strict JSON parser
// refuses them; shielded, each stray byte b is the character U+10FF00 + b
// (private use), which parses, and unshielding gives the byte back.
#include <string>

namespace photoline {

// Every byte that does not belong to a well-formed UTF-8 character, shielded.
std::string shieldStrayBytes(const std::string& text);

// Every shielded byte back as itself; other text unchanged.
std::string unshieldStrayBytes(const std::string& text);

}  // namespace photoline
