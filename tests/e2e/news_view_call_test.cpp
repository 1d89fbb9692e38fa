// The news view as callers meet it: zaqnews writes the store from fixture feeds, and
// whole door calls on a pseudo-terminal read it as a UTF-8 caller, a code page 437
// caller and a caller without colour; the view's prompts wait as the pager's do; and
// every store the view cannot use leaves the plain pager and one line in the call log.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/ioctl.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <thread>

#include "e2e/door_process.h"
#include "e2e/news_support.h"
#include "files/news_store.h"
#include "text/to_code_page_437.h"

namespace zaq::e2e {
namespace {

using news_test::TestItem;

const std::string scriptsFeed = std::string(ZAQ_SOURCE_DIR) + "/tests/news/feeds/scripts.xml";

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

// Runs SQL on the store as another program would.
void onStore(const std::filesystem::path& store, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// C at every page prompt of the plain pager until the menu is back.
void readPlainToTheMenu(CallerLine& line) {
  while (line.waitForAny({continuePrompt, choicePrompt}) == 0) line.type("C\r");
}

class NewsViewCall : public ::testing::Test {
 protected:
  void SetUp() override {
    door.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
    door.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  }
  // NEWS.DEF naming the feed file for HEADLINE.ZAQ, and a zaqnews run.
  void importFeed(const std::string& path) {
    door.write("NEWS.DEF", "HEADLINE.ZAQ file://" + path + " days=0\n");
    news_test::NewsRun run = news_test::runZaqnews(door.path(), {});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  void importFeedText(const std::string& feed) {
    door.write("feed.xml", feed);
    importFeed((door.path() / "feed.xml").string());
  }
  void chooseHeadlines() {
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
    caller.type("C\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
    caller.type("1\r");
  }
  // What arrives until `text` does: the screen the caller then sees.
  std::string screenUntil(const std::string& text) {
    std::size_t from = caller.received().size();
    EXPECT_TRUE(caller.waitFor(text)) << caller.received().substr(from);
    return caller.received().substr(from);
  }
  std::filesystem::path store() const { return door.path() / newsStoreName; }
  DoorDirectory door;
  CallerLine caller;
};

TEST_F(NewsViewCall, ZaqnewsWritesTheBulletinsItemsInItsOrder) {
  importFeed(scriptsFeed);
  const std::string bulletin = door.read("HEADLINE.ZAQ");
  NewsStoreRead read = readNewsStore(store().string(), "HEADLINE.ZAQ");
  ASSERT_TRUE(read.problem.empty()) << read.problem;
  ASSERT_TRUE(read.bulletin);
  const StoredBulletin& stored = *read.bulletin;
  EXPECT_EQ(stored.fileSize, static_cast<std::int64_t>(bulletin.size()));
  ASSERT_EQ(stored.items.size(), 5u);
  // Each title as the bulletin file shows it, in the file's order.
  std::size_t at = 0;
  for (const StoredItem& item : stored.items) {
    std::size_t found = bulletin.find(toCodePage437(item.title), at);
    EXPECT_NE(found, std::string::npos) << item.title;
    at = found;
    EXPECT_EQ(item.source, "Mundo Di\u00e1rio");
    EXPECT_TRUE(item.published);
  }
  EXPECT_EQ(stored.items[0].id, "cafe-2026");                         // the guid
  EXPECT_EQ(stored.items[1].id, "https://scripts.example.org/most");  // else the link
  EXPECT_EQ(stored.items[1].title,
            "\u041c\u043e\u0441\u043a\u0432\u0430: \u043d\u043e\u0432\u044b\u0439 "
            "\u043c\u043e\u0441\u0442 \u0447\u0435\u0440\u0435\u0437 "
            "\u0440\u0435\u043a\u0443 \u043e\u0442\u043a\u0440\u044b\u0442");
  EXPECT_EQ(stored.items[3].title,
            "\u6771\u4eac\u3067\u65b0\u3057\u3044\u99c5\u304c\u958b\u696d"
            "\u3057\u307e\u3057\u305f");
  // The full text beside the summary, its paragraphs kept.
  EXPECT_EQ(stored.items[4].summary, "The harbour works go on through the winter.");
  EXPECT_EQ(count(stored.items[4].fullText, "\n"), 14u) << stored.items[4].fullText;
  EXPECT_TRUE(stored.items[0].fullText.empty());

  // A later run that rebuilds the bulletin keeps when each item was first seen.
  const std::int64_t firstSeen = stored.items[0].firstSeen;
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  importFeed(scriptsFeed);  // NEWS.DEF newer than the bulletin: rebuilt
  NewsStoreRead again = readNewsStore(store().string(), "HEADLINE.ZAQ");
  ASSERT_TRUE(again.bulletin);
  EXPECT_GT(again.bulletin->fetchedAt, stored.fetchedAt);
  EXPECT_EQ(again.bulletin->items[0].firstSeen, firstSeen);

  // A run that finds no store writes every bulletin again, though no feed changed.
  std::filesystem::remove(store());
  news_test::NewsRun run = news_test::runZaqnews(door.path(), {});
  ASSERT_EQ(run.status, 0) << run.err;
  NewsStoreRead anew = readNewsStore(store().string(), "HEADLINE.ZAQ");
  ASSERT_TRUE(anew.bulletin) << anew.problem;
  EXPECT_EQ(anew.bulletin->items.size(), 5u);
}

TEST_F(NewsViewCall, AUtf8CallerReadsEachScriptAndAnItemWhole) {
  importFeed(scriptsFeed);
  DoorProcess process(door, {"--charset", "utf-8"});
  chooseHeadlines();
  std::string list = screenUntil("page 1 of 1 - ");
  EXPECT_NE(list.find("HEADLINES - 5 items - fetched "), std::string::npos) << list;
  for (const char* title :
       {"1. M\u00e3e e filha abrem um caf\u00e9 \u00e0 beira-mar",
        "2. \u041c\u043e\u0441\u043a\u0432\u0430: \u043d\u043e\u0432\u044b\u0439",
        "3. \u0391\u03b8\u03ae\u03bd\u03b1:", "4. \u6771\u4eac\u3067\u65b0\u3057\u3044"})
    EXPECT_NE(list.find(title), std::string::npos) << title << "\n" << list;
  EXPECT_NE(list.find("Mundo Di\u00e1rio - Thu 24 Dec 2026"), std::string::npos);

  // Item 5 whole: its full text over three pages, the title heading the later ones,
  // and its link, cut where the lines end.
  caller.type("5\r");
  std::string first = screenUntil("item 5, page 1 of 3 - ");
  EXPECT_NE(first.find("5. The harbour works: the whole report"), std::string::npos);
  EXPECT_NE(first.find("Paragraph 1 of the long report"), std::string::npos);
  caller.type("C\r");
  std::string second = screenUntil("item 5, page 2 of 3 - ");
  EXPECT_NE(second.find("5. The harbour works: the whole report (continued)"), std::string::npos);
  EXPECT_EQ(second.find("Paragraph 1 of"), std::string::npos);
  caller.type("P\r");
  EXPECT_NE(screenUntil("item 5, page 1 of 3 - ").find("Paragraph 1 of"), std::string::npos);
  caller.type("C\r");
  screenUntil("item 5, page 2 of 3 - ");
  caller.type("C\r");
  std::string last = screenUntil("item 5, page 3 of 3 - ");
  EXPECT_NE(last.find("(part 15)."), std::string::npos) << last;
  EXPECT_NE(last.find("https://scripts.example.org/harbour/a/very/long/address/that/runs/"),
            std::string::npos)
      << last;
  EXPECT_NE(last.find("screen/report.html"), std::string::npos) << last;
  // C on an item's last page leads back to the list, C on the list's last to the menu.
  caller.type("C\r");
  screenUntil("page 1 of 1 - ");
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
  EXPECT_EQ(count(door.read("ZAQREAD.LOG"), "news view not used"), 0u);
}

TEST_F(NewsViewCall, ACodePage437CallerReadsTheSameTextTransliterated) {
  importFeed(scriptsFeed);
  DoorProcess process(door, {});
  chooseHeadlines();
  std::string list = screenUntil("page 1 of 1 - ");
  EXPECT_NE(list.find("1. Mae e filha abrem um caf\x82 \x85 beira-mar"), std::string::npos) << list;
  // The bulletin's own transliteration, line for line.
  const std::string bulletin = door.read("HEADLINE.ZAQ");
  std::size_t cyrillic = bulletin.find("\r\n\r\n") + 4;
  cyrillic = bulletin.find("\r\n\r\n", cyrillic) + 4;
  std::string title = bulletin.substr(cyrillic, bulletin.find("\r\n", cyrillic) - cyrillic);
  EXPECT_NE(list.find("2. " + title), std::string::npos) << title;
  for (unsigned char c : list) EXPECT_NE(c, 0x9b) << "no 8-bit CSI";
  caller.type("Q\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
}

// The letters of code page 437 that an 8-bit terminal takes for controls (CSI, OSC, DCS,
// SOS, PM, APC) never reach a code page 437 caller from the store either.
TEST_F(NewsViewCall, NoEightBitControlReachesACodePage437CallerFromTheStore) {
  importFeedText(news_test::rssFeed(
      "Prices", {{"Price \u00a22J \u00a50;PWNED\u00a3", "http://example.org/p",
                  "\u00c9ire \u00ff \u20a7 \u0192 \u00a2[2J \u00e9", news_test::hoursAgo(1)}}));
  DoorProcess process(door, {});
  chooseHeadlines();
  caller.type("1\r");
  std::string shown = screenUntil("item 1, page 1 of 1 - ");
  EXPECT_NE(shown.find("1. Price c2J Y0;PWNED\x9C"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Eire y Pts f c[2J \x82"), std::string::npos) << shown;
  for (unsigned char control : {0x90, 0x98, 0x9B, 0x9D, 0x9E, 0x9F})
    EXPECT_EQ(caller.received().find(static_cast<char>(control)), std::string::npos)
        << std::hex << int{control};
  caller.type("Q\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
}

// A caller without colour: the same screens, no colour sequence.
TEST_F(NewsViewCall, ACallerWithoutColourGetsTheSameScreensWithoutColourCodes) {
  std::vector<TestItem> items;
  for (int i = 1; i <= 12; ++i)
    items.push_back({"Story " + std::to_string(i), "http://example.org/" + std::to_string(i),
                     "The summary of story " + std::to_string(i) +
                         ", long enough to take a second line of the screen when it is wrapped "
                         "at a blank (end " +
                         std::to_string(i) + ").",
                     news_test::hoursAgo(i)});
  importFeedText(news_test::rssFeed("Desk", items));
  std::string dropFile = pcboardDropFile("JOHN SMITH", "2400");
  dropFile.replace(dropFile.find("GR"), 2, "NG");
  door.write("DOOR.SYS", dropFile);
  DoorProcess process(door, {});
  ASSERT_TRUE(caller.waitFor("Use COLOR (Y/N)? ")) << caller.received();
  caller.type("N\r");
  chooseHeadlines();
  // Every page holds whole items: an item's title and its summary's end on one page.
  std::vector<std::string> pages;
  pages.push_back(screenUntil("page 1 of "));
  const std::string total = caller.received().substr(caller.received().rfind("page 1 of ") + 10, 1);
  ASSERT_GE(std::stoi(total), 3);
  for (int page = 2; page <= std::stoi(total); ++page) {
    caller.type("C\r");
    pages.push_back(screenUntil("page " + std::to_string(page) + " of " + total + " - "));
  }
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    int shownOn = -1;
    for (std::size_t p = 0; p < pages.size(); ++p)
      if (pages[p].find(n + ". Story " + n + "\r") != std::string::npos)
        shownOn = static_cast<int>(p);
    ASSERT_GE(shownOn, 0) << "item " << n;
    EXPECT_NE(pages[static_cast<std::size_t>(shownOn)].find("(end " + n + ")."), std::string::npos)
        << "item " << n << " split:\n"
        << pages[static_cast<std::size_t>(shownOn)];
  }
  for (const std::string& page : pages) EXPECT_EQ(page.find("\x1b[3"), std::string::npos) << page;
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
}

// The view fills the caller's screen: a pseudo-terminal of 40 rows by 100 columns gets
// pages of 40 rows; resized to 25 by 80, the next page has 25, laid out again: the
// page that holds the item that would have opened the next one.
TEST_F(NewsViewCall, PagesFillTheCallersScreenAndFollowAResize) {
  std::vector<TestItem> items;
  for (int i = 1; i <= 30; ++i)
    items.push_back({"Story " + std::to_string(i), "http://example.org/" + std::to_string(i),
                     "The summary of story " + std::to_string(i) + ".", news_test::hoursAgo(i)});
  importFeedText(news_test::rssFeed("Desk", items));
  winsize tall{40, 100, 0, 0};
  ASSERT_EQ(ioctl(caller.deviceFd(), TIOCSWINSZ, &tall), 0);
  DoorProcess process(door, {});
  chooseHeadlines();
  const std::string first = screenUntil(" - (C)ontinue");
  EXPECT_NE(first.find("\x1b[40;1Hpage 1 of "), std::string::npos) << first;
  auto lastItemOn = [](const std::string& screen) {
    int last = 0;
    for (int n = 1; n <= 30; ++n)
      if (screen.find(std::to_string(n) + ". Story " + std::to_string(n) + "\r") !=
          std::string::npos)
        last = n;
    return last;
  };
  const int shownFirst = lastItemOn(first);
  ASSERT_GT(shownFirst, 5);  // more than a 24-row page would hold
  const int pagesTall = std::stoi(first.substr(first.find("page 1 of ") + 10));

  winsize small{25, 80, 0, 0};
  ASSERT_EQ(ioctl(caller.deviceFd(), TIOCSWINSZ, &small), 0);
  caller.type("C\r");
  const std::string next = screenUntil(" - (C)ontinue");
  const std::size_t prompt = next.find("\x1b[25;1Hpage ");
  ASSERT_NE(prompt, std::string::npos) << next;
  EXPECT_GT(std::stoi(next.substr(next.find(" of ", prompt) + 4)), pagesTall);
  // No item is passed over: the page holds the one that would have opened the next.
  const std::string opening = std::to_string(shownFirst + 1);
  EXPECT_NE(next.find(opening + ". Story " + opening + "\r"), std::string::npos) << next;
  caller.type("Q\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
  EXPECT_NE(door.read("ZAQREAD.LOG")
                .find("caller's screen now: 25 rows, 80 columns (the line's terminal)"),
            std::string::npos)
      << door.read("ZAQREAD.LOG");
}

TEST_F(NewsViewCall, TheViewsPromptsEndTheCallAsThePagersDo) {
  importFeed(scriptsFeed);
  {
    door.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS", caller.devicePath(), "TEST BBS",
                                     "0.05", "30"}));
    DoorProcess process(door, {});
    chooseHeadlines();
    screenUntil("page 1 of 1 - ");
    ASSERT_TRUE(caller.waitFor("NO INPUT IN 0.05 MINUTES! YOU'RE LOGGED OFF!", 15))
        << caller.received();
    EXPECT_EQ(process.waitForExit(), 0);
  }
  {
    door.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS", caller.devicePath(), "TEST BBS",
                                     "2", "0.15"}));
    DoorProcess process(door, {});
    chooseHeadlines();
    screenUntil("page 1 of 1 - ");
    caller.type("5\r");
    screenUntil("item 5, page 1 of 3 - ");
    std::this_thread::sleep_for(std::chrono::seconds(10));
    caller.type("x\r");  // refused: the prompt is written again, past the time
    ASSERT_TRUE(caller.waitFor("TIME LIMIT EXCEEDED!")) << caller.received();
    EXPECT_EQ(process.waitForExit(), 0);
  }
  const std::string log = door.read("ZAQREAD.LOG");
  EXPECT_NE(log.find("call end: inactivity"), std::string::npos) << log;
  EXPECT_NE(log.find("call end: time limit"), std::string::npos) << log;
}

// Every store the view cannot use: the plain pager, and the reason in the log once
// however often the caller chooses.
TEST_F(NewsViewCall, AStoreThatCannotBeUsedLeavesThePlainPagerAndOneLogLine) {
  struct Case {
    const char* name;
    void (*spoil)(const DoorDirectory&, const std::filesystem::path& store);
    std::string logged;  // empty: nothing logged
  };
  const Case cases[] = {
      {"a bulletin edited by hand",
       [](const DoorDirectory& door, const std::filesystem::path&) {
         std::ofstream(door.path() / "HEADLINE.ZAQ", std::ios::app) << "A line of my own\r\n";
       },
       "HEADLINE.ZAQ has changed since zaqnews wrote it"},
      {"a corrupt store",
       [](const DoorDirectory&, const std::filesystem::path& store) {
         std::string bytes = std::string("SQLite format 3") + '\0' + std::string(4000, '\x5a');
         std::ofstream(store, std::ios::binary | std::ios::trunc) << bytes;
       },
       "ZAQNEWS.DB: file is not a database"},
      {"a store of a newer schema",
       [](const DoorDirectory&, const std::filesystem::path& store) {
         onStore(store, "PRAGMA user_version = 2");
       },
       "ZAQNEWS.DB: of schema 2, newer than this program's 1"},
      {"another program's database",
       [](const DoorDirectory&, const std::filesystem::path& store) {
         std::filesystem::remove(store);
         onStore(store, "CREATE TABLE notes(text TEXT)");
       },
       "ZAQNEWS.DB: not zaqnews's news store"},
      {"--plain-bulletins", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorDirectory dir;
    CallerLine line;
    dir.write("DOOR.DEF", doorDef("DOOR.SYS", line.devicePath()));
    dir.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
    dir.write("NEWS.DEF", "HEADLINE.ZAQ file://" + scriptsFeed + " days=0\n");
    ASSERT_EQ(news_test::runZaqnews(dir.path(), {}).status, 0);
    if (c.spoil) c.spoil(dir, dir.path() / newsStoreName);
    DoorProcess process(
        dir, c.spoil ? std::vector<std::string>{} : std::vector<std::string>{"--plain-bulletins"});
    ASSERT_TRUE(line.waitFor(continuePrompt)) << line.received();
    line.type("C\r");
    ASSERT_TRUE(line.waitFor(choicePrompt)) << line.received();
    for (int choice = 0; choice < 2; ++choice) {
      line.type("1\r");
      ASSERT_TRUE(line.waitFor(continuePrompt)) << line.received();  // the plain pager
      line.type("C\r");
      readPlainToTheMenu(line);
    }
    EXPECT_EQ(line.received().find(" of 1 - "), std::string::npos);
    line.type("20\r");
    EXPECT_EQ(process.waitForExit(), 0);
    const std::string log = dir.read("ZAQREAD.LOG");
    EXPECT_EQ(count(log, "news view not used"), c.logged.empty() ? 0u : 1u) << log;
    if (!c.logged.empty()) {
      EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    }
  }
}

// A store whose write lock another program holds without end: the view gives up after
// a moment and the plain pager shows the bulletin; a zaqnews in the middle of its
// write (a transaction not yet committed) stops no door.
TEST_F(NewsViewCall, ALockedStoreLeavesThePlainPagerAndAWriterStopsNoReader) {
  importFeed(scriptsFeed);
  sqlite3* opened = nullptr;
  ASSERT_EQ(sqlite3_open(store().c_str(), &opened), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> held(opened, sqlite3_close);
  sqlite3* writer = held.get();
  ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; DELETE FROM items;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    DoorProcess process(door, {});
    chooseHeadlines();
    screenUntil("page 1 of 1 - ");  // the items as committed
    caller.type("Q\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
    caller.type("20\r");
    EXPECT_EQ(process.waitForExit(), 0);
  }
  sqlite3_exec(writer,
               "ROLLBACK; PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
               "DELETE FROM items;",
               nullptr, nullptr, nullptr);
  {
    DoorProcess process(door, {});
    chooseHeadlines();
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();  // the plain pager
    caller.type("C\r");
    readPlainToTheMenu(caller);
    caller.type("20\r");
    EXPECT_EQ(process.waitForExit(), 0);
  }
  held.reset();
  const std::string log = door.read("ZAQREAD.LOG");
  EXPECT_EQ(count(log, "news view not used: ZAQNEWS.DB: database is locked"), 1u) << log;
}

}  // namespace
}  // namespace zaq::e2e
