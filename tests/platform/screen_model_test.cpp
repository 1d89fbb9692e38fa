#include "platform/screen_model.h"

#include <gtest/gtest.h>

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
  screen.write("xy\x1d" "Z\r");
  EXPECT_EQ(screen.rowText(1).substr(0, 2), "xZ");
  EXPECT_EQ(screen.cursorRow(), 2);
  screen.write("\x0c");
  EXPECT_EQ(screen.cursorRow(), 1);
  EXPECT_EQ(screen.cell(1, 1).glyph, ' ');
  EXPECT_EQ(screen.cell(25, 80).background, 1);
  EXPECT_THROW(screen.moveCursor(26, 1), DoorFailure);
  EXPECT_THROW(screen.moveCursor(1, 81), DoorFailure);
}

}  // namespace
}  // namespace zaq
