// The main menu as a caller's terminal shows it: the bytes the caller received are fed
// to a real terminal emulator (pyte, through menu_picture.py) and its screen is checked
// cell by cell: bars, menu lines, the half-block edge, the box with date and time.
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "reader/reader.h"
#include "support/door_fixture.h"

namespace zaq::test {
namespace {

struct EmulatorCell {
  char32_t glyph = U' ';
  std::string foreground, background;
  bool bold = false;
};

using Picture = std::vector<std::vector<EmulatorCell>>;  // [row][column], from 1

constexpr char32_t fullBlock = U'\u2588';
constexpr char32_t rightHalfBlock = U'\u2590';

class MenuPictureTest : public DoorTest {
 protected:
  // The emulator's screen after the bytes; false when pyte is not installed.
  bool emulate(const std::string& bytes, Picture& picture) {
    std::ofstream(directory / "menu.bin", std::ios::binary) << bytes;
    std::string command = "/usr/bin/python3 " ZAQ_SOURCE_DIR "/tests/reader/menu_picture.py " +
                          (directory / "menu.bin").string() + " > " + (directory / "cells.txt").string();
    int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return false;
    EXPECT_EQ(status, 0);
    picture.assign(26, std::vector<EmulatorCell>(81));
    std::ifstream cells(directory / "cells.txt");
    int row, column, cellCount = 0;
    unsigned long glyph;
    EmulatorCell cell;
    while (cells >> row >> column >> glyph >> cell.foreground >> cell.background >> cell.bold) {
      cell.glyph = static_cast<char32_t>(glyph);
      picture.at(row).at(column) = cell;
      ++cellCount;
    }
    EXPECT_EQ(cellCount, 25 * 80);
    return true;
  }

  // The text of columns first..last of a row, as long as it is plain ASCII.
  static std::string textAt(const Picture& picture, int row, int first, int last) {
    std::string text;
    for (int column = first; column <= last; ++column) {
      char32_t glyph = picture[row][column].glyph;
      text += glyph < 128 ? static_cast<char>(glyph) : '?';
    }
    return text;
  }

  static void expectColours(const Picture& picture, int row, int first, int last,
                            const std::string& foreground, const std::string& background) {
    for (int column = first; column <= last; ++column) {
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
      const EmulatorCell& cell = picture[row][column];
      EXPECT_EQ(cell.foreground, foreground);
      EXPECT_EQ(cell.background, background);
      EXPECT_TRUE(cell.bold);
    }
  }
};

TEST_F(MenuPictureTest, TheMenuOnARealTerminal) {
  startRemoteCall(false, true);
  clock.setDate(2026, 6, 15);
  clock.setTime(9, 5, 7);
  line.type("20\r");
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
  // What the caller has seen while the choice prompt waits.
  const std::string prompt = " SELECT A NUMBER ->\x1b[0m";
  std::size_t promptEnd = line.sent.find(prompt);
  ASSERT_NE(promptEnd, std::string::npos);

  Picture picture;
  if (!emulate(line.sent.substr(0, promptEnd + prompt.size()), picture))
    GTEST_SKIP() << "pyte is not installed";

  EXPECT_EQ(picture[1][22].glyph, U' ');  // the credit line starts at column 23
  EXPECT_NE(picture[1][23].glyph, U' ');

  for (int row : {2, 22})
    for (int column = 10; column <= 69; ++column) {
      if (row == 22 && column >= 15 && column <= 38) continue;
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
      EXPECT_EQ(picture[row][column].glyph, fullBlock);
    }
  expectColours(picture, 2, 10, 69, "white", "black");
  EXPECT_EQ(picture[2][9].glyph, U' ');
  EXPECT_EQ(picture[2][70].glyph, U' ');

  for (const MenuEntry& entry : menuEntries) {
    EXPECT_EQ(textAt(picture, entry.row, 15, 38), entry.menuLine);
    expectColours(picture, entry.row, 15, 38, "black", "green");
  }

  for (int row = 8; row <= 11; ++row) {
    EXPECT_EQ(picture[row][40].glyph, rightHalfBlock);
    expectColours(picture, row, 40, 40, "red", "green");
    EXPECT_EQ(picture[row][41].glyph, U' ');
    EXPECT_EQ(picture[row][41].background, "default");  // left as the cleared screen
    expectColours(picture, row, 42, 62, "white", "red");
    EXPECT_EQ(picture[row][63].background, "default");
  }
  EXPECT_EQ(textAt(picture, 8, 42, 62), "The VANTRELL Reader  ");
  for (int column = 42; column <= 62; ++column) EXPECT_EQ(picture[9][column].glyph, fullBlock);
  EXPECT_EQ(textAt(picture, 10, 42, 62), "      06-15-2026     ");
  EXPECT_EQ(textAt(picture, 11, 42, 62), "       09:05:07      ");

  EXPECT_EQ(textAt(picture, 13, 42, 60), " SELECT A NUMBER ->");
  expectColours(picture, 13, 42, 60, "white", "blue");
}

}  // namespace
}  // namespace zaq::test
