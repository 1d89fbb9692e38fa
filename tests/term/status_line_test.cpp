// The status line on row 25 and proper-casing of names.
#include "term/status_line.h"

#include "core/door_state.h"
#include "support/door_fixture.h"

namespace zaq::test {
namespace {

class StatusLineTest : public DoorTest {};

TEST_F(StatusLineTest, DrawsRow25InLightCyanOnBlueAndPutsTheCursorBack) {
  callerRecord.firstName = "John";
  callerRecord.lastName = "Doe";
  callerRecord.timeOn = "14:05:09";
  console.model.setColours(14, 4);
  console.model.moveCursor(7, 33);
  drawStatusLine();
  const std::string expected =
      "   John Doe * [F8] ForceOff   [F9] Snoop   [F10] Chat * On at: 14:05:09";
  // Three blanks, the names, the 52 fixed characters and the time: 64 plus the names.
  ASSERT_EQ(expected.size(), 71u);
  EXPECT_EQ(console.model.rowText(25), expected + std::string(9, ' '));
  for (int column = 1; column <= 71; ++column) {
    EXPECT_EQ(console.model.cell(25, column).foreground, 11) << column;
    EXPECT_EQ(console.model.cell(25, column).background, 1) << column;
  }
  EXPECT_EQ(console.model.cell(25, 72).background, 0);
  EXPECT_EQ(console.model.foreground(), 7);
  EXPECT_EQ(console.model.background(), 0);
  EXPECT_EQ(console.model.cursorRow(), 7);
  EXPECT_EQ(console.model.cursorColumn(), 33);
  EXPECT_EQ(console.model.rowText(24), std::string(80, ' '));  // nothing scrolled
}

TEST_F(StatusLineTest, LongNamesAreCutAtColumn80) {
  callerRecord.firstName = "Bartholomew";
  callerRecord.lastName = "Featherstonehaugh";
  callerRecord.timeOn = "09:00:00";
  drawStatusLine();
  EXPECT_EQ(console.model.rowText(25),
            "   Bartholomew Featherstonehaugh * [F8] ForceOff   [F9] Snoop   [F10] Chat * On ");
  EXPECT_EQ(console.model.cursorRow(), 1);
  EXPECT_EQ(console.model.cursorColumn(), 1);
}

TEST(ProperCase, Examples) {
  const std::pair<std::string, std::string> cases[] = {
      {"JOHN", "John"},
      {"mcdonald", "Mcdonald"},
      {"JOHN-PAUL", "John-Paul"},
      {"O'BRIEN", "O'Brien"},
      {"VAN DYKE", "Van Dyke"},
      {"2ND", "2Nd"},
      {"A`BC", "A`bc"},
      {"x{YZ", "X{yz"},
      {"", ""},
      {"a|b", "A|B"},
      {"a[b", "A[B"},
      {"\x82"
       "abc",
       "\x82"
       "Abc"},
  };
  for (const auto& [input, expected] : cases) {
    std::string text = input;
    properCase(text);
    EXPECT_EQ(text, expected) << input;
  }
}

}  // namespace
}  // namespace zaq::test
