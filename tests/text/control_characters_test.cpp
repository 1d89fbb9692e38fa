// Outside text made safe for a log line or a note: every C0 and C1 control becomes
// '?', in its 8-bit and its UTF-8 form, and every other letter is kept.
#include "text/control_characters.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

TEST(ControlsAsQuestionMarks, EveryControlAndNoLetter) {
  struct Case {
    std::string text, plain;
  } cases[] = {
      {"Guest Caller", "Guest Caller"},
      {"a\x1b[2Jb\r\n\x7f", "a?[2Jb???"},
      {std::string("nul\0", 4), "nul?"},
      {"\x9b"
       "2J",
       "?2J"},  // CSI of an 8-bit terminal
      {"\xc2\x9b"
       "2J \xc2\x80\xc2\x9f",
       "?2J ??"},  // the same in UTF-8: one '?' each
      {"M\xc3\xbcller \xe2\x80\x94 \xd1\x80 \xf0\x9f\x99\x82",
       "M\xc3\xbcller \xe2\x80\x94 \xd1\x80 \xf0\x9f\x99\x82"},
      {"\xc2\xa0\xe1 \xfe", "\xc2\xa0\xe1 \xfe"},  // no-break space; code page 437 letters
      {"\x81"
       "ber",
       "?ber"},  // a code page 437 letter in the C1 range
      {"\xe2\x80"
       "x",
       "??x"},  // cut short: its bytes alone
      {"\xc3", "\xc3"},
  };
  for (const Case& c : cases) EXPECT_EQ(controlsAsQuestionMarks(c.text), c.plain) << c.text;
}

}  // namespace
}  // namespace zaq
