// Word wrapping: lines broken at blanks, runs of blanks as one, a word longer than a line
// cut where the line ends.
#include "text/word_wrap.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

TEST(WrapWords, Cases) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* paragraph;
    std::size_t width;
    Lines lines;
  } cases[] = {
      {"", 10, {}},
      {"    ", 10, {}},
      {"one", 10, {"one"}},
      {"  one   two  ", 10, {"one two"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 6, {"one", "two", "three"}},
      {"abcdefghij", 10, {"abcdefghij"}},        // exactly a line
      {"abcdefghijk", 10, {"abcdefghij", "k"}},  // one byte over
      {"ab abcdefghijklmnopqrstuvwxy z", 10, {"ab", "abcdefghij", "klmnopqrst", "uvwxy z"}},
      {"a\tb c", 3, {"a\tb", "c"}},  // only blanks break lines
      {"\x82t\x82 caf\x82", 5, {"\x82t\x82", "caf\x82"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(wrapWords(c.paragraph, c.width), c.lines) << c.paragraph << " at " << c.width;
}

}  // namespace
}  // namespace zaq
