#pragma once
// JSON from outside (profiles, check lines) is read within bounds: deeper
// nesting than any real document has is refused before a parser or a copy of
// the document could recurse through it.
#include <cstddef>
#include <string_view>

namespace photoline {

// How deep objects and arrays may nest in a profile or a check line.
constexpr std::size_t kJsonNestingLimit = 100;

// True when no object or array in text (JSON, perhaps malformed) lies more
// than `limit` levels deep; brackets inside strings do not count.
bool jsonNestingWithin(std::string_view text, std::size_t limit = kJsonNestingLimit);

}  // namespace photoline
