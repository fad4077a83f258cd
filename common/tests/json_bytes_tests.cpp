#include <gtest/gtest.h>

#include "common/json_bytes.h"

namespace photoline {
namespace {

TEST(JsonBytes, StrayBytesAreShieldedAsCharactersAndComeBack) {
  struct Case {
    std::string text;
    std::size_t shielded;  // stray bytes in it
  };
  const Case cases[] = {
      {"plain ascii", 0},
      {"caf\xc3\xa9 \xe5\x86\x99 \xf0\x9f\x93\xb7", 0},  // well-formed characters stay
      {"photo\xff.png", 1},
      {"a\xc3", 1},                  // cut off
      {"\xc0\xaf", 2},               // overlong '/'
      {"\xed\xb3\xbf", 3},           // an encoded surrogate
      {"\xf4\x90\x80\x80", 4},       // past U+10FFFF
      {"\x80\xbf\xfe", 3},           // stray continuations
  };
  for (const auto& c : cases) {
    const std::string shielded = shieldStrayBytes(c.text);
    // Each stray byte grows into four bytes of one character; nothing else changes.
    EXPECT_EQ(shielded.size(), c.text.size() + 3 * c.shielded) << c.text;
    EXPECT_EQ(shieldStrayBytes(shielded), shielded) << "shielded text is well-formed UTF-8";
    EXPECT_EQ(unshieldStrayBytes(shielded), c.text);
  }
}

}  // namespace
}  // namespace photoline
