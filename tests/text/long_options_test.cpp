// The long-option parser both programs share, on a table of its own: the two forms of a
// value, where `at` ends, and the message of each wrong option word; and the help's
// option lines, every help text in one column two blanks after the longest option.
#include "text/long_options.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

namespace zaq {
namespace {

struct Option {
  LongOptionName spelling;
};

const Option options[] = {
    {{"line", "LINE", "the line"}},
    {{"charset", "SET", "the character set", "cp437, utf-8 or auto"}},
    {{"check", "", "check and exit"}},
};

TEST(LongOptions, EachFormOfAnOptionWord) {
  struct Case {
    std::vector<std::string> words;
    const char* option;  // the entry taken; nullptr for a message
    std::string value, error;
    std::size_t atAfter;
  } cases[] = {
      {{"--line=STDIO"}, "line", "STDIO", "", 0},
      {{"--line", "STDIO", "2"}, "line", "STDIO", "", 1},
      {{"--line==x"}, "line", "=x", "", 0},     // the value after the first '='
      {{"--line", "-1"}, "line", "-1", "", 1},  // one dash is a value
      {{"--check", "2"}, "check", "", "", 0},   // the next word stays in the tail
      {{"--check="}, nullptr, "", "option --check takes no value", 0},
      {{"--check=yes"}, nullptr, "", "option --check takes no value", 0},
      {{"--line"}, nullptr, "", "option --line needs a value: --line LINE", 0},
      {{"--line="}, nullptr, "", "option --line needs a value: --line LINE", 0},
      {{"--line", "--check"}, nullptr, "", "option --line needs a value: --line LINE", 0},
      {{"--line", ""}, nullptr, "", "option --line needs a value: --line LINE", 1},
      {{"--charset"}, nullptr, "", "option --charset needs a value: cp437, utf-8 or auto", 0},
      {{"--lines=STDIO"}, nullptr, "", "unknown option --lines (prog --help lists the options)", 0},
      {{"--Line"}, nullptr, "", "unknown option --Line (prog --help lists the options)", 0},
      {{"--li\x1b[2J"}, nullptr, "", "unknown option --li?[2J (prog --help lists the options)", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.front());
    std::size_t at = 0;
    std::string value = "left over", error;
    const Option* taken =
        takeLongOption(std::span<const Option>(options), c.words, at, value, error, "prog");
    if (c.option) {
      ASSERT_NE(taken, nullptr) << error;
      EXPECT_EQ(taken->spelling.name, c.option);
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(taken, nullptr);
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(at, c.atAfter);
  }
}

TEST(LongOptions, OnlyWordsOfTwoDashesAreOptions) {
  for (const char* word : {"--", "--line", "--x=1"}) EXPECT_TRUE(isLongOptionWord(word)) << word;
  for (const char* word : {"", "-", "-h", "/C=2400", "2", "—line"})
    EXPECT_FALSE(isLongOptionWord(word)) << word;
}

TEST(LongOptionsHelp, OneColumnTwoBlanksAfterTheLongestOption) {
  const Option options[] = {
      {{"check", "", "check and exit"}},
      {{"send-timeout", "SECONDS", "how long"}},
      {{"line", "LINE", "this line"}},
  };
  EXPECT_EQ(longOptionsHelp(std::span<const Option>(options)),
            "  --check                 check and exit\n"
            "  --send-timeout SECONDS  how long\n"
            "  --line LINE             this line\n");
}

}  // namespace
}  // namespace zaq
