// A text's lines: both line ends, a CR that stays inside a line, and the last line with
// and without its end.
#include "text/text_lines.h"

#include <gtest/gtest.h>

#include <string>

namespace zaq {
namespace {

TEST(TextLines, LineEndsAndTheLastLine) {
  using Lines = std::vector<std::string_view>;
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"\n", {""}},
      {"one", {"one"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\r\n\r\nthree", {"one", "", "three"}},
      {"a\rb\n", {"a\rb"}},  // a CR of its own stays in the line
      {"a\r\r\n", {"a\r"}},
      {"end\r", {"end"}},  // a CR at the very end is dropped
      {std::string("nul\0byte\n", 9), {std::string_view("nul\0byte", 8)}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(textLines(c.text), c.lines) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace zaq
