#pragma once
#include <string>

namespace photoline {

// The line's JSON writes a byte that is no part of a UTF-8 character (a file
// name in another encoding) as the escape \udcXY, the surrogate escape of byte
// 0xXY. Strict JSON readers refuse such a lone surrogate, so before parsing:
// markEscapedBytes rewrites each \udc80..\udcff escape that follows no high
// surrogate as the pair \u0000\u00XY into out (true), and after parsing,
// restoreEscapedBytes turns each NUL + U+0080..U+00FF in a string back into
// the byte. False, with out empty, when the text has no such escape or
// holds a \u0000 of its own (then it is parsed as it is).
bool markEscapedBytes(const std::string& text, std::string& out);
std::string restoreEscapedBytes(const std::string& s);

}  // namespace photoline
