#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "console/headless_console.h"
#include "core/failure.h"

namespace zaq {
namespace {

TEST(ScreenModel, WritesWrapsAndScrollsAboveTheStatusRow) {
  ScreenModel screen;
  screen.moveCursor(25, 1);
  screen.write("STATUS");
  screen.moveCursor(24, 79);
  screen.write("ab");  // fills row 24, wraps: rows 1..24 scroll
  EXPECT_EQ(screen.cursorRow(), 24);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_EQ(screen.rowText(23).substr(78), "ab");
  EXPECT_EQ(screen.rowText(25).substr(0, 6), "STATUS");
}

TEST(ScreenModel, ControlBytes) {
  ScreenModel screen;
  screen.setColours(15, 1);
  screen.write(
      "xy\x1d"
      "Z\r");
  EXPECT_EQ(screen.rowText(1).substr(0, 2), "xZ");
  EXPECT_EQ(screen.cursorRow(), 2);
  screen.write("\x0c");
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cell(1, 1).glyph, ' ');
  EXPECT_EQ(screen.cell(25, 80).background, 1);
  EXPECT_THROW(screen.moveCursor(26, 1), DoorFailure);
  EXPECT_THROW(screen.moveCursor(1, 81), DoorFailure);
}

// A model keeps its cells only from their first change: until then each reads blank,
// and a scroll or clear before any glyph still gives its rows the colours set.
TEST(ScreenModel, CellsBeforeAnyGlyph) {
  ScreenModel screen;
  EXPECT_EQ(screen.rowText(25), std::string(80, ' '));
  EXPECT_EQ(screen.cell(24, 80).foreground, 7);
  EXPECT_THROW(screen.cell(26, 1), std::out_of_range);
  EXPECT_THROW(screen.rowText(0), std::out_of_range);
  screen.setColours(14, 1);
  screen.moveCursor(24, 1);
  screen.newLine();
  EXPECT_EQ(screen.cell(24, 80).background, 1);
  EXPECT_EQ(screen.cell(23, 80).background, 0);
  ScreenModel cleared;
  cleared.setColours(12, 4);
  cleared.write("\x0c");
  EXPECT_EQ(cleared.cell(25, 1).foreground, 12);
  ScreenModel copy = cleared;
  EXPECT_EQ(copy.cell(1, 80).background, 4);
}

// No one sees a headless console's screen: the door's output is not drawn into its
// model, while a position outside the screen still fails as it does on a shown one.
TEST(HeadlessConsole, DrawsNothingButChecksPositions) {
  HeadlessConsole console;
  console.setColours(15, 1);
  console.moveCursor(3, 5);
  console.write("text");
  console.newLine();
  EXPECT_EQ(console.screen().rowText(3), std::string(80, ' '));
  EXPECT_EQ(console.screen().cursorRow(), 3);
  EXPECT_EQ(console.screen().cursorColumn(), 5);
  EXPECT_EQ(console.screen().foreground(), 7);
  EXPECT_THROW(console.moveCursor(26, 1), DoorFailure);
}

}  // namespace
}  // namespace zaq
