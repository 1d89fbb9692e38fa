// Bulletins: the page prompt's bytes and answers, page sizes, Q leaving for the menu,
// missing, read-only and differently written bulletin files, and files left unchanged.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "core/door_state.h"
#include "core/failure.h"
#include "files/open_files.h"
#include "reader/reader.h"
#include "reader/reader_support.h"
#include "support/door_fixture.h"
#include "term/prompts.h"
#include "term/terminal_state.h"

namespace zaq::test {
namespace {

class BulletinTest : public DoorTest {
 protected:
  // Line n of a test bulletin; line 3 is wider than the screen and still one line.
  static std::string bulletinLine(int n) {
    return "line " + std::to_string(n) + (n == 3 ? std::string(150, 'x') : "");
  }
  static std::string bulletinOf(int lines) {
    std::string text;
    for (int n = 1; n <= lines; ++n) text += bulletinLine(n) + "\r\n";
    return text;
  }
  // What a caller without colour receives for pages of these sizes, each prompt (the
  // last page's too) answered with `answer`.
  static std::string pagesReceived(const std::vector<int>& pageSizes, const std::string& answer) {
    std::string bytes;
    int next = 1;
    for (std::size_t page = 0; page < pageSizes.size(); ++page) {
      bytes += "\x0c\r\n";
      for (int i = 0; i < pageSizes[page]; ++i) bytes += bulletinLine(next++) + "\r\n";
      bytes += plainPagePrompt + answer + "\r\n";
    }
    return bytes;
  }
};

TEST_F(BulletinTest, PagePromptBytesInColour) {
  startRemoteCall(false, true);
  terminalState.textStyle = TextStyle{4, 4, 0, 0};  // the prompt sets white and bright only
  line.type("C\r");
  pagePrompt();
  EXPECT_EQ(line.sent,
            "\x1b[37;44;1m\r\x1b[0m\n"
            "\x1b[37;44;1m\x1b[24;28HPRESS (C)ONTINUE OR (Q)UIT\x1b[0m"
            "C"
            "\x1b[37;44;1m\r\x1b[0m\n");
}

TEST_F(BulletinTest, PagePromptAcceptsOnlyTheSingleLetters) {
  struct Case {
    std::string typed;
    bool quits;
    int prompts;
  };
  const Case cases[] = {
      {"C\r", false, 1},     {"c\r", false, 1},
      {"Q\r", true, 1},      {"q\r", true, 1},
      {"\rC\r", false, 2},   {"x\rq\r", true, 2},
      {"CC\rC\r", false, 2}, {" C\rC \rQQ\rc\r", false, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    freshRemoteCall(false, false);
    line.type(c.typed);
    EXPECT_EQ(returnsToMenu([] { pagePrompt(); }), c.quits);
    EXPECT_EQ(occurrences(line.sent, plainPagePrompt), c.prompts);
    EXPECT_EQ(line.bytesWaiting(), 0);
  }
}

TEST_F(BulletinTest, FirstPageTwentyLinesLaterPagesTwentyOne) {
  struct Case {
    int lines;
    std::vector<int> pages;
  };
  const Case cases[] = {
      {0, {0}}, {1, {1}}, {20, {20}}, {21, {20, 1}}, {41, {20, 21}}, {42, {20, 21, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    freshRemoteCall(false, false);
    writeFile("NEWS.ZAQ", bulletinOf(c.lines));
    for (std::size_t prompt = 0; prompt < c.pages.size(); ++prompt) line.type("c\r");
    showBulletin("NEWS.ZAQ");
    EXPECT_EQ(line.sent, pagesReceived(c.pages, "c"));
    EXPECT_EQ(openFiles.bulletinFile, nullptr);
    EXPECT_EQ(line.bytesWaiting(), 0);
  }
}

// With --screen a page fills the caller's rows, its prompt centred on the last one;
// without it the page is the 24-row one whatever the caller's size.
TEST_F(BulletinTest, WithScreenAPageFillsTheCallersRows) {
  struct Case {
    const char* what;
    ScreenSetting setting;
    ScreenSize reported;
    int lines;
    std::vector<int> pages;
    std::string prompt;
  } cases[] = {
      {"no --screen", ScreenSetting::None, {50, 132}, 42, {20, 21, 1}, "\x1b[24;28H"},
      {"a tall, wide caller", ScreenSetting::Auto, {50, 132}, 93, {46, 47}, "\x1b[50;54H"},
      {"a 40-column phone", ScreenSetting::Auto, {30, 40}, 60, {26, 27, 7}, "\x1b[30;8H"},
      {"--screen 25x80 over the report",
       ScreenSetting::Fixed,
       {50, 132},
       44,
       {21, 22, 1},
       "\x1b[25;28H"},
      {"nonsense: the 24 rows", ScreenSetting::Auto, {1, 1}, 42, {20, 21, 1}, "\x1b[24;28H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshRemoteCall(false, false);
    doorConfig.screen = c.setting;
    doorConfig.fixedScreen = {25, 80};
    line.screen = RemoteLink::ScreenReport{c.reported, ScreenSource::Telnet};
    writeFile("NEWS.ZAQ", bulletinOf(c.lines));
    for (std::size_t prompt = 0; prompt < c.pages.size(); ++prompt) line.type("c\r");
    showBulletin("NEWS.ZAQ");
    std::string expected = pagesReceived(c.pages, "c");
    for (std::size_t at = 0; (at = expected.find("\x1b[24;28H", at)) != std::string::npos;
         at += c.prompt.size())
      expected.replace(at, 8, c.prompt);
    EXPECT_EQ(line.sent, expected);
  }
}

// A resize while a page is shown leaves that page and its prompt as they are; the next
// page has the new size.
TEST_F(BulletinTest, AResizeTakesEffectAtTheNextPage) {
  startRemoteCall(false, false);
  doorConfig.screen = ScreenSetting::Auto;
  line.screen = RemoteLink::ScreenReport{{40, 100}, ScreenSource::Telnet};
  writeFile("NEWS.ZAQ", bulletinOf(100));
  line.beforeSend = [this](std::string_view bytes) {
    if (bytes.find("PRESS") != std::string_view::npos)
      line.screen = RemoteLink::ScreenReport{{25, 80}, ScreenSource::Telnet};
  };
  line.type("C\rC\rQ\r");
  EXPECT_TRUE(returnsToMenu([] { showBulletin("NEWS.ZAQ"); }));
  std::string expected = pagesReceived({36, 22, 22}, "C");
  expected.replace(expected.find("\x1b[24;28H"), 8, "\x1b[40;38H");
  for (std::size_t at = 0; (at = expected.find("\x1b[24;28H", at)) != std::string::npos; at += 8)
    expected.replace(at, 8, "\x1b[25;28H");
  expected.replace(expected.size() - 3, 1, "Q");
  EXPECT_EQ(line.sent, expected);
}

// The last page waits for an answer too, so the menu's clear never wipes it unread;
// Q there leads to the menu as C does, with the file already closed.
TEST_F(BulletinTest, TheLastPageEndsWithThePromptAndQuitLeadsToTheMenu) {
  struct Case {
    int lines;
    std::vector<int> pages;
  };
  const Case cases[] = {{0, {0}}, {1, {1}}, {20, {20}}, {21, {20, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    freshRemoteCall(false, false);
    writeFile("NEWS.ZAQ", bulletinOf(c.lines));
    for (std::size_t prompt = 1; prompt < c.pages.size(); ++prompt) line.type("C\r");
    line.type("Q\r");
    EXPECT_TRUE(returnsToMenu([] { showBulletin("NEWS.ZAQ"); }));
    std::string expected = pagesReceived(c.pages, "C");
    expected.replace(expected.size() - 3, 1, "Q");
    EXPECT_EQ(line.sent, expected);
    EXPECT_EQ(openFiles.bulletinFile, nullptr);
  }
}

TEST_F(BulletinTest, QuitAtAnyPromptAndTheNextBulletinStartsWithAFullPage) {
  for (int continues = 0; continues < 2; ++continues) {
    SCOPED_TRACE(continues);
    freshRemoteCall(false, false);
    writeFile("HEADLINE.ZAQ", bulletinOf(42));
    for (int i = 0; i < continues; ++i) line.type("C\r");
    line.type("Q\r");
    EXPECT_TRUE(returnsToMenu([] { showBulletin("HEADLINE.ZAQ"); }));
    EXPECT_NE(openFiles.bulletinFile, nullptr);  // left for the menu to close

    // The menu closes the file, and the same bulletin opens again from its first page.
    line.sent.clear();
    line.type("1\rQ\r");
    int clearsWithTheFileOpen = 0;
    line.beforeSend = [&](std::string_view bytes) {
      if (bytes.find('\x0c') != std::string_view::npos && openFiles.bulletinFile)
        ++clearsWithTheFileOpen;
    };
    EXPECT_TRUE(returnsToMenu([] { showMainMenu(); }));
    line.beforeSend = nullptr;
    EXPECT_EQ(clearsWithTheFileOpen, 0);
    std::string bulletin = line.sent.substr(line.sent.rfind("\x0c\r\n"));
    EXPECT_EQ(bulletin, pagesReceived({20}, "Q"));
  }
}

TEST_F(BulletinTest, FileFormsAndCaseInsensitiveNames) {
  startRemoteCall(false, false);
  const std::string stored =
      "one\ntwo\r\nthree\r\x1a"
      "after the end\r\n";
  writeFile("travel.zaq", stored);
  line.type("C\r");
  showBulletin("TRAVEL.ZAQ");
  EXPECT_EQ(line.sent, "\x0c\r\none\r\ntwo\r\nthree\r\n" + plainPagePrompt + "C\r\n");
  const std::vector<std::string> oneWriteALine{"\x0c\r\n", "one\r\n", "two\r\n", "three\r\n"};
  EXPECT_EQ(std::vector<std::string>(line.writes.begin(), line.writes.begin() + 4), oneWriteALine);
  EXPECT_FALSE(std::filesystem::exists(directory / "TRAVEL.ZAQ"));  // the lower-case one was used
  EXPECT_EQ(readFile("travel.zaq"), stored);
}

TEST_F(BulletinTest, ShowingLeavesTheFileByteForByte) {
  startRemoteCall(false, false);
  std::string stored = bulletinOf(25) + "\xdb\x80 no line end";
  writeFile("SPORTS.ZAQ", stored);
  struct stat before {};
  ASSERT_EQ(stat("SPORTS.ZAQ", &before), 0);
  line.type("C\rC\r");
  showBulletin("SPORTS.ZAQ");
  std::string first = line.sent;
  line.sent.clear();
  line.type("C\rC\r");
  showBulletin("SPORTS.ZAQ");
  EXPECT_EQ(line.sent, first);  // shown twice, the same both times
  EXPECT_EQ(readFile("SPORTS.ZAQ"), stored);
  struct stat after {};
  ASSERT_EQ(stat("SPORTS.ZAQ", &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(BulletinTest, MissingBulletinIsCreatedEmpty) {
  startRemoteCall(false, false);
  line.type("C\r");
  showBulletin("WEATHER.ZAQ");
  EXPECT_EQ(line.sent, "\x0c\r\n" + plainPagePrompt + "C\r\n");  // the empty page, not a flash
  ASSERT_TRUE(std::filesystem::exists(directory / "WEATHER.ZAQ"));
  EXPECT_EQ(std::filesystem::file_size(directory / "WEATHER.ZAQ"), 0u);
}

// Root may write any file, so the check runs in a child that has become an ordinary
// user when the tests run as root. The child's exit status is the failure code.
TEST_F(BulletinTest, ReadOnlyBulletinFailsBeforeAnythingIsShown) {
  startRemoteCall(false, false);
  writeFile("BONUS.ZAQ", "kept\r\n");
  ASSERT_EQ(chmod("BONUS.ZAQ", 0444), 0);
  ASSERT_EQ(chmod(directory.c_str(), 0755), 0);
  EXPECT_EQ(exitStatusOf([this] {
              if (!dropRootForChild()) return 99;
              try {
                showBulletin("BONUS.ZAQ");
              } catch (const DoorFailure& failure) {
                return line.sent.empty() ? failure.code : 98;
              }
              return 0;
            }),
            code::PermissionDenied);
  EXPECT_EQ(readFile("BONUS.ZAQ"), "kept\r\n");
}

}  // namespace
}  // namespace zaq::test
