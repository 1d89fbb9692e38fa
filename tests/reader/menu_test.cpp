// The colour question, the title screen and the main menu: exact bytes of a menu line,
// the menu without colour, and the answers accepted and refused at each prompt.
#include <regex>

#include "call/call.h"
#include "core/door_state.h"
#include "core/failure.h"
#include "files/open_files.h"
#include "reader/reader.h"
#include "reader/reader_support.h"
#include "support/door_fixture.h"
#include "sysop/time_limit.h"
#include "term/colour.h"
#include "term/terminal_state.h"

namespace zaq::test {
namespace {

class MenuTest : public DoorTest {
 protected:
  // Draws the main menu and answers 20; what the caller received.
  std::string drawnMenu(bool ansiColour) {
    freshRemoteCall(false, ansiColour);
    clock.setTime(9, 5, 7);
    line.type("20\r");
    EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
    return line.sent;
  }
};

const std::string choicePrompt = "\x1b[13;42H SELECT A NUMBER ->";

TEST_F(MenuTest, MenuLineOneBytes) {
  drawnMenu(true);
  const std::vector<std::string>& writes = line.writes;
  std::size_t at = 1;
  while (at < writes.size() && writes[at].find("\x1b[3;15H") == std::string::npos) ++at;
  ASSERT_LT(at, writes.size());
  EXPECT_EQ(writes[at - 1], "\x1b[30;42;1m\r\x1b[0m\n");
  EXPECT_EQ(writes[at], "\x1b[30;42;1m\x1b[3;15H1)  HEADLINES           \r\x1b[0m\n");
}

TEST_F(MenuTest, WithoutColourTheSameLayoutAndLineEnds) {
  std::string coloured = drawnMenu(true);
  std::string plain = drawnMenu(false);
  const std::regex colourOrReset("\x1b\\[(3[0-7];4[0-7](;5)?(;1)?|0)m");
  EXPECT_EQ(std::regex_replace(coloured, colourOrReset, ""), plain);
  EXPECT_EQ(plain.find("\x1b[3"), plain.find("\x1b[3;15H"));  // positions only, no colours
  EXPECT_EQ(occurrences(plain, "\r\n"), occurrences(coloured, "\r"));

  // With snoop on the local screen gets the picture without any colour change.
  freshRemoteCall(true, false);
  line.dropCarrier(1);  // ends the wait at the prompt with the menu on the screen
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
  EXPECT_EQ(console.model.rowText(22).substr(14, 24), menuEntries[19].menuLine);
  for (int row = 1; row <= 24; ++row)
    for (int column = 1; column <= 80; ++column) {
      const ScreenCell& cell = console.model.cell(row, column);
      ASSERT_EQ(cell.foreground, 7) << row << "," << column;
      ASSERT_EQ(cell.background, 0) << row << "," << column;
    }
}

TEST_F(MenuTest, LocalScreenShowsTheMenuInColour) {
  startRemoteCall(true, true);
  line.dropCarrier(1);  // ends the wait at the prompt with the menu on the screen
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
  const ScreenModel& screen = console.model;
  EXPECT_EQ(screen.rowText(22).substr(9, 5), std::string(5, '\xdb'));
  EXPECT_EQ(screen.rowText(22).substr(14, 24), menuEntries[19].menuLine);
  EXPECT_EQ(screen.rowText(22).substr(38, 31), std::string(31, '\xdb'));
  struct Cell {
    int row, column;
    unsigned char glyph;
    int foreground, background;  // PC colours
  };
  const Cell cells[] = {
      {2, 10, 219, 15, 0},  {3, 15, '1', 8, 2},  {21, 38, ' ', 8, 2}, {8, 40, 222, 12, 2},
      {11, 40, 222, 12, 2}, {8, 42, 'T', 15, 4}, {9, 62, 219, 15, 4},
  };
  for (const Cell& c : cells) {
    SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
    const ScreenCell& cell = screen.cell(c.row, c.column);
    EXPECT_EQ(cell.glyph, c.glyph);
    EXPECT_EQ(cell.foreground, c.foreground);
    EXPECT_EQ(cell.background, c.background);
  }
}

TEST_F(MenuTest, ChoiceAnswersRefused) {
  const char* refused[] = {"0", "21", "", "A", "five", "01", "020", " 5", "5 ", "5.", "5.0"};
  for (const char* answer : refused) {
    SCOPED_TRACE(std::string("[") + answer + "]");
    freshRemoteCall(false, false);
    line.type(std::string(answer) + "\r20\r");
    EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
    EXPECT_EQ(occurrences(line.sent, "\x1b[3;15H"), 1);  // the menu is not drawn again
    // The refused answer stays; the prompt comes again at its place after a colour step.
    EXPECT_NE(line.sent.find(choicePrompt + answer + "\r\n\r\n" + choicePrompt + "20\r\n"),
              std::string::npos);
  }
}

TEST_F(MenuTest, EachChoiceShowsItsBulletinAndTwentyReturnsToTheBbs) {
  for (const MenuEntry& entry : menuEntries) {
    if (entry.fileName.empty()) continue;
    SCOPED_TRACE(entry.fileName);
    freshRemoteCall(false, false);
    writeFile(std::string(entry.fileName), std::string(entry.menuLine) + "\r\n");
    line.type(std::string(entry.choiceText) + "\rC\r");
    showMainMenu();
    std::string shown =
        "\x0c\r\n" + std::string(entry.menuLine) + "\r\n" + plainPagePrompt + "C\r\n";
    ASSERT_GE(line.sent.size(), shown.size());
    EXPECT_EQ(line.sent.substr(line.sent.size() - shown.size()), shown);
  }

  freshRemoteCall(false, false);
  line.type("20\r");
  EXPECT_TRUE(endsDoor([] { showMainMenu(); }));
  EXPECT_NE(line.sent.find(choicePrompt + "20\r\n\x0c\r\nReturning to TEST BBS\r\n"),
            std::string::npos);
}

TEST_F(MenuTest, TheMenuTable) {
  const char* files[] = {"HEADLINE.ZAQ", "NEWS.ZAQ",     "LEGAL.ZAQ",    "ISSUES.ZAQ",
                         "ENERGY.ZAQ",   "HEALTH.ZAQ",   "INSURE.ZAQ",   "INTERNTL.ZAQ",
                         "PERSONAL.ZAQ", "REALTORS.ZAQ", "SPORTS.ZAQ",   "TECHNOL.ZAQ",
                         "TRAVEL.ZAQ",   "TELECOM.ZAQ",  "TRENDS.ZAQ",   "BANKING.ZAQ",
                         "WEATHER.ZAQ",  "BONUS.ZAQ",    "ADVERTIS.ZAQ", ""};
  for (std::size_t i = 0; i < menuEntries.size(); ++i) {
    const MenuEntry& entry = menuEntries[i];
    SCOPED_TRACE(entry.menuLine);
    EXPECT_EQ(entry.choiceText, std::to_string(i + 1));
    EXPECT_EQ(entry.row, static_cast<int>(i) + 3);
    EXPECT_EQ(entry.menuLine.size(), 24u);
    EXPECT_EQ(entry.menuLine.substr(0, entry.choiceText.size() + 1),
              std::string(entry.choiceText) + ")");
    EXPECT_EQ(entry.menuLine[3], ' ');
    EXPECT_NE(entry.menuLine[4], ' ');  // the name starts at the fifth character
    EXPECT_EQ(entry.fileName, files[i]);
  }
  EXPECT_EQ(menuEntries[13].menuLine, "14) TELECOMMUNICATIONS  ");
  EXPECT_EQ(menuEntries[19].menuLine, "20) RETURN TO BBS       ");
}

TEST_F(MenuTest, TitleScreenAnswers) {
  struct Case {
    std::string typed;
    int prompts;
  };
  const Case cases[] = {{"C\r", 1}, {"c\r", 1}, {"Q\r", 1}, {"q\r", 1}, {"\rx\rCC\rC\r", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    freshRemoteCall(false, false);
    line.type(c.typed);
    EXPECT_TRUE(returnsToMenu([] { showTitle(); }));
    EXPECT_EQ(occurrences(line.sent, plainPagePrompt), c.prompts);
    EXPECT_EQ(line.bytesWaiting(), 0);
  }
  EXPECT_EQ(line.sent.find("\x0c\r\n\r\n\x0c\r\n\x1b[10;30HThe Vantrell Reader\r\n\r\n\x1b[12;25H"),
            0u);
}

TEST_F(MenuTest, TitleScreenInWhiteOnBlue) {
  startRemoteCall(false, true);
  line.type("C\r");
  EXPECT_TRUE(returnsToMenu([] { showTitle(); }));
  EXPECT_EQ(line.sent.find("\x1b[37;40m\x0c\r\x1b[0m\n"
                           "\x1b[37;44;1m\r\x1b[0m\n"
                           "\x1b[37;44;1m\x0c\r\x1b[0m\n"
                           "\x1b[37;44;1m\x1b[10;30HThe Vantrell Reader\r\x1b[0m\n"),
            0u);
  EXPECT_NE(line.sent.find("\x1b[37;44;1m\x1b[24;28H" + pagePromptText), std::string::npos);
}

TEST_F(MenuTest, TheLoopTakesQuitBackToTheMenuUntilTwenty) {
  startRemoteCall(false, false);
  std::string bulletin;
  for (int n = 1; n <= 42; ++n) bulletin += "story " + std::to_string(n) + "\r\n";
  writeFile("HEADLINE.ZAQ", bulletin);
  line.type(
      "1\rQ\r"
      "1\rC\rc\rC\r"
      "20\r");
  EXPECT_TRUE(endsDoor([] { runMainMenuLoop(0); }));
  EXPECT_EQ(occurrences(line.sent, "\x1b[3;15H"), 3);  // the menu after Q, after the end, and first
  EXPECT_EQ(occurrences(line.sent, plainPagePrompt), 4);
  EXPECT_EQ(occurrences(line.sent, "story 42\r\n"), 1);
  EXPECT_EQ(line.bytesWaiting(), 0);
}

TEST_F(MenuTest, AFailureGoesThroughTheTrapBackToTheMenu) {
  startRemoteCall(false, false);
  std::string bulletin;
  for (int n = 1; n <= 42; ++n) bulletin += "story " + std::to_string(n) + "\r\n";
  writeFile("HEADLINE.ZAQ", bulletin);
  bool failed = false;
  int clearsWithTheFileOpen = 0;
  line.beforeSend = [&](std::string_view bytes) {
    if (!failed && bytes == "story 5\r\n") {
      failed = true;
      throw DoorFailure(code::DeviceTimeout);
    }
    if (bytes.find('\x0c') != std::string_view::npos && openFiles.bulletinFile)
      ++clearsWithTheFileOpen;
  };
  line.type(
      "1\r"
      "C\r"
      "20\r");
  EXPECT_TRUE(endsDoor([] { runMainMenuLoop(0); }));
  ASSERT_TRUE(failed);
  EXPECT_NE(line.sent.find("story 4\r\n DEVICE TIMEOUT\r\n" + plainPagePrompt + "C\r\n"),
            std::string::npos);
  EXPECT_EQ(occurrences(line.sent, "story 5"), 0);  // nothing more of the bulletin
  EXPECT_EQ(occurrences(line.sent, "\x1b[3;15H"), 2);
  EXPECT_EQ(clearsWithTheFileOpen, 0);
  line.beforeSend = nullptr;

  // A failure caught during set-up is handled before the first menu.
  freshRemoteCall(false, false);
  line.type(
      "C\r"
      "20\r");
  EXPECT_TRUE(endsDoor([] { runMainMenuLoop(code::DeviceTimeout); }));
  EXPECT_EQ(line.sent.find(" DEVICE TIMEOUT\r\n" + plainPagePrompt + "C\r\n"), 0u);
  EXPECT_EQ(occurrences(line.sent, "\x1b[3;15H"), 1);
}

TEST_F(MenuTest, ColourQuestion) {
  struct Case {
    int graphicsMode;
    bool eightBitLine;
    std::string typed;
    bool asked;
    int modeAfter;
  };
  const Case cases[] = {
      {2, true, "", false, 2},    {1, false, "", false, 1},   {0, false, "", false, 0},
      {1, true, "Y\r", true, 2},  {0, true, "y\r", true, 2},  {1, true, "N\r", true, 1},
      {1, true, "\r", true, 1},   {0, true, " Y\r", true, 0}, {1, true, "yes\r", true, 1},
      {1, true, "YY\r", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.graphicsMode) + " " + std::to_string(c.eightBitLine) + " " +
                 c.typed);
    freshRemoteCall(false, false);
    doorConfig.doorMinutes = 60;
    callerRecord.graphicsMode = c.graphicsMode;
    callerRecord.eightBitLine = c.eightBitLine;
    line.type(c.typed);
    askColour();
    EXPECT_EQ(callerRecord.graphicsMode, c.modeAfter);
    if (c.asked)
      EXPECT_EQ(line.sent.find("\x1b[33;40m\r\x1b[0m\n\x1b[33;40;1m      Use COLOR (Y/N)? \x1b[0m"),
                0u);
    else
      EXPECT_EQ(line.sent, "");
    startTimeLimit();  // as set-up does next: the answer decides the colour
    EXPECT_EQ(terminalState.ansiColour, c.modeAfter == 2);
    EXPECT_EQ(line.bytesWaiting(), 0);
  }
}

}  // namespace
}  // namespace zaq::test
