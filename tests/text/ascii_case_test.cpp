// ASCII letters change case; every other byte, code page 437's letters included, stays.
#include "text/ascii_case.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

TEST(AsciiCase, OnlyAsciiLettersChange) {
  struct Case {
    const char* text;
    const char* lower;
    const char* upper;
  } cases[] = {
      {"", "", ""},
      {"Door.Sys", "door.sys", "DOOR.SYS"},
      {"/c=2400 @[`{", "/c=2400 @[`{", "/C=2400 @[`{"},
      {"\x80\x82\xe9 Z", "\x80\x82\xe9 z", "\x80\x82\xe9 Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowerAscii(c.text), c.lower) << c.text;
    EXPECT_EQ(upperAscii(c.text), c.upper) << c.text;
    EXPECT_TRUE(sameIgnoringAsciiCase(c.lower, c.upper)) << c.text;
  }
  EXPECT_FALSE(sameIgnoringAsciiCase("HEADLINE.ZAQ", "HEADLINE.ZA"));
  EXPECT_FALSE(sameIgnoringAsciiCase("\x80", "\xa0"));
  EXPECT_FALSE(sameIgnoringAsciiCase("@", "`"));  // 0x40 and 0x60 are no letters
}

}  // namespace
}  // namespace zaq
