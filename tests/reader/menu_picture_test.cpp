// The main menu as a caller's terminal shows it: the bytes the caller received are fed
// to a real terminal emulator (pyte, through menu_picture.py) and its screen is checked
// cell by cell: bars, menu lines, the half-block edge, the box with date and time. The
// same for a caller whose terminal takes UTF-8, after the title.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/door_state.h"
#include "files/news_store.h"
#include "reader/reader.h"
#include "support/door_fixture.h"
#include "term/caller_charset.h"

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
  bool emulate(const std::string& bytes, Picture& picture, const std::string& encoding = "cp437") {
    std::ofstream(directory / "menu.bin", std::ios::binary) << bytes;
    std::string command = "/usr/bin/python3 " ZAQ_SOURCE_DIR "/tests/reader/menu_picture.py " +
                          (directory / "menu.bin").string() + " " + encoding + " > " +
                          (directory / "cells.txt").string();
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

  // The menu with the choice prompt, as drawn on a cleared screen.
  static void expectTheMenu(const Picture& picture) {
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

  // What the caller has seen up to the end of the choice prompt.
  std::string sentUntilTheChoicePrompt() {
    const std::string prompt = " SELECT A NUMBER ->\x1b[0m";
    std::size_t promptEnd = line.sent.find(prompt);
    EXPECT_NE(promptEnd, std::string::npos);
    return line.sent.substr(0, promptEnd + prompt.size());
  }
};

TEST_F(MenuPictureTest, TheMenuOnARealTerminal) {
  startRemoteCall(false, true);
  clock.setDate(2026, 6, 15);
  clock.setTime(9, 5, 7);
  line.type("20\r");
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));

  Picture picture;
  if (!emulate(sentUntilTheChoicePrompt(), picture)) GTEST_SKIP() << "pyte is not installed";
  expectTheMenu(picture);
}

TEST_F(MenuPictureTest, TitleAndMenuOnAUtf8Terminal) {
  startRemoteCall(false, true);
  doorConfig.charset = CharsetSetting::Utf8;
  chooseCallerCharset();
  clock.setDate(2026, 6, 15);
  clock.setTime(9, 5, 7);
  line.type("C\r");
  EXPECT_TRUE(returnsToMenu([] { showTitle(); }));

  Picture picture;
  if (!emulate(line.sent, picture, "utf-8")) GTEST_SKIP() << "pyte is not installed";
  EXPECT_EQ(textAt(picture, 10, 30, 48), "The Vantrell Reader");
  EXPECT_EQ(textAt(picture, 24, 28, 53), "PRESS (C)ONTINUE OR (Q)UIT");

  // The menu goes on the same terminal; its clearing leaves nothing of the title: every
  // cell shows what it shows on a fresh terminal.
  std::string titleBytes = line.sent;
  line.sent.clear();
  line.type("20\r");
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
  std::string menuBytes = sentUntilTheChoicePrompt();
  Picture fresh;
  if (!emulate(menuBytes, fresh, "utf-8")) GTEST_SKIP() << "pyte is not installed";
  expectTheMenu(fresh);
  if (!emulate(titleBytes + menuBytes, picture, "utf-8")) GTEST_SKIP() << "pyte is not installed";
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      EXPECT_EQ(picture[row][column].glyph, fresh[row][column].glyph) << row << "," << column;
}

// With the news store, the caller's counts and the choice of every new item go where
// nothing else stands: every other cell is as the menu without the store has it.
TEST_F(MenuPictureTest, TheCallersCountsMoveNothingElse) {
  startRemoteCall(false, true);
  clock.setDate(2026, 6, 15);
  clock.setTime(9, 5, 7);
  callerRecord.callerName = "JOHN SMITH   ";
  line.type("20\r");
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
  Picture before;
  if (!emulate(sentUntilTheChoicePrompt(), before)) GTEST_SKIP() << "pyte is not installed";

  // Today's items: 3 headlines and 12 news, all new to this first caller.
  std::vector<StoredBulletin> bulletins;
  for (auto [name, items] : {std::pair{"HEADLINE.ZAQ", 3}, std::pair{"NEWS.ZAQ", 12}}) {
    writeFile(name, "news\r\n");
    struct stat status {};
    ASSERT_EQ(stat((directory / name).c_str(), &status), 0);
    StoredBulletin bulletin;
    bulletin.name = name;
    bulletin.fetchedAt = std::time(nullptr);
    bulletin.fileSize = status.st_size;
    bulletin.fileModifiedNs =
        std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
    for (int i = 0; i < items; ++i) {
      StoredItem item;
      item.id = std::string(name) + std::to_string(i);
      item.title = "Story";
      item.published = std::time(nullptr) - 3600;
      item.firstSeen = std::time(nullptr);
      bulletin.items.push_back(item);
    }
    bulletins.push_back(std::move(bulletin));
  }
  ASSERT_EQ(writeNewsStore((directory / newsStoreName).string(), bulletins), "");
  freshRemoteCall(false, true);
  clock.setDate(2026, 6, 15);
  clock.setTime(9, 5, 7);
  callerRecord.callerName = "JOHN SMITH   ";
  line.type("20\r");
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
  Picture after;
  if (!emulate(sentUntilTheChoicePrompt(), after)) GTEST_SKIP() << "pyte is not installed";
  expectTheMenu(after);
  EXPECT_EQ(textAt(after, 3, 10, 13), "   3");
  EXPECT_EQ(textAt(after, 4, 10, 13), "  12");
  expectColours(after, 3, 10, 13, "brown", "black");
  EXPECT_EQ(textAt(after, 15, 42, 62), "21) ALL NEW ITEMS    ");
  expectColours(after, 15, 42, 62, "black", "green");
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) {
      if ((row == 3 || row == 4) && column >= 10 && column <= 13) continue;
      if (row == 15 && column >= 42 && column <= 62) continue;
      SCOPED_TRACE(std::to_string(row) + "," + std::to_string(column));
      EXPECT_EQ(after[row][column].glyph, before[row][column].glyph);
      EXPECT_EQ(after[row][column].foreground, before[row][column].foreground);
      EXPECT_EQ(after[row][column].background, before[row][column].background);
    }
}

}  // namespace
}  // namespace zaq::test
