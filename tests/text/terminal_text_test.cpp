// Text from outside made fit for a UTF-8 terminal and measured in its columns.
#include "text/terminal_text.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

TEST(TerminalSafeUtf8, KeepsEveryScriptAndDropsControlsAndBrokenBytes) {
  struct Case {
    std::string bytes, safe;
  } cases[] = {
      {"M\xc3\xa3"
       "e \xd0\x9c\xd0\xbe \xce\x91 \xe6\x9d\xb1 \xf0\x9f\x99\x82",
       "M\xc3\xa3"
       "e \xd0\x9c\xd0\xbe \xce\x91 \xe6\x9d\xb1 \xf0\x9f\x99\x82"},
      {"a\x1b[2Jb\x07\x7f", "a[2Jb"},            // C0 and DEL
      {"one\ntwo\tthree\r", "one\ntwo three "},  // paragraphs kept
      {"\xc2\x9b"
       "2J\xc2\x85x",
       "2Jx"},  // C1 as UTF-8
      {"\x9b"
       "2J",
       "2J"},  // a lone C1 byte
      {"\xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x80",
       "   "},  // overlong, surrogate, too high, cut short
      {std::string("nul\0end", 7), "nulend"},
  };
  for (const Case& c : cases) EXPECT_EQ(terminalSafeUtf8(c.bytes), c.safe) << c.bytes;
  // Cut at the limit before a whole character.
  EXPECT_EQ(terminalSafeUtf8("ab\xe6\x9d\xb1", 4), "ab");
  EXPECT_EQ(terminalSafeUtf8("ab\xe6\x9d\xb1", 5), "ab\xe6\x9d\xb1");
}

TEST(TerminalColumns, WideCharactersTakeTwoAndMarksNone) {
  EXPECT_EQ(terminalWidth("Mother"), 6u);
  EXPECT_EQ(terminalWidth("M\xc3\xa3"
                          "e"),
            3u);
  EXPECT_EQ(terminalWidth("e\xcc\x81"), 1u);                 // e and a combining acute
  EXPECT_EQ(terminalWidth("\xe6\x9d\xb1\xe4\xba\xac"), 4u);  // 東京
  EXPECT_EQ(terminalWidth("\xed\x95\x9c\xea\xb8\x80"), 4u);  // 한글
  EXPECT_EQ(terminalWidth("\xef\xbc\xa1"), 2u);              // a full-width A
  EXPECT_EQ(terminalWidth("\xd0\x9c\xd0\xbe\xd1\x81"), 3u);  // Cyrillic: one each
  EXPECT_EQ(firstColumns("\xe6\x9d\xb1\xe4\xba\xac", 3), "\xe6\x9d\xb1");
}

TEST(WrapTerminalColumns, NoLineWiderThanTheWidth) {
  // A paragraph of CJK has no blanks: it fills each line, a wide character never cut.
  std::string japanese;
  for (int i = 0; i < 25; ++i) japanese += "\xe9\xa7\x85";  // 駅
  std::vector<std::string> lines = wrapTerminalColumns(japanese, 11);
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_EQ(terminalWidth(lines[i]), 10u);
  EXPECT_EQ(terminalWidth(lines.back()), 10u);

  EXPECT_EQ(wrapTerminalColumns(
                "  \xd0\x9c\xd1\x8d\xd1\x80   \xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b\xd0\xbb "
                "\xd0\xbc\xd0\xbe\xd1\x81\xd1\x82  ",
                8),
            (std::vector<std::string>{"\xd0\x9c\xd1\x8d\xd1\x80",
                                      "\xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b\xd0\xbb",
                                      "\xd0\xbc\xd0\xbe\xd1\x81\xd1\x82"}));
  EXPECT_EQ(wrapTerminalColumns("abc defghij", 4),
            (std::vector<std::string>{"abc", "defg", "hij"}));
  EXPECT_TRUE(wrapTerminalColumns("   ", 10).empty());
}

}  // namespace
}  // namespace zaq
