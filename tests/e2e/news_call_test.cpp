// The whole path from a feed to a caller: zaqnews writes bulletins from the local feed
// server, and a door call shows them, page by page; and a bulletin replaced by zaqnews
// while a door is showing it stays whole on the caller's page.
#include <gtest/gtest.h>

#include "e2e/door_process.h"
#include "e2e/news_support.h"

namespace zaq::e2e {
namespace {

using news_test::FeedServer;
using news_test::TestItem;

// A summary longer than a line, each of its lines its own.
std::string summaryOf(const std::string& name, int i) {
  std::string n = std::to_string(i);
  return "Summary " + n + " of the " + name +
         " story: long enough to be wrapped onto a second line of the "
         "bulletin " +
         n + ", at a blank and never in the middle of a word (" + n + ").";
}

// Items of five lines each and a blank line: 12 make a bulletin of more than three pages.
std::vector<TestItem> stories(const std::string& name, int count = 12) {
  std::vector<TestItem> items;
  for (int i = 1; i <= count; ++i)
    items.push_back({name + " story " + std::to_string(i),
                     "http://example.org/" + name + std::to_string(i), summaryOf(name, i),
                     news_test::hoursAgo(i)});
  return items;
}

class NewsCall : public ::testing::Test {
 protected:
  void SetUp() override {
    door.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
    door.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  }
  // The title's prompt answered and bulletin 1 chosen.
  void chooseHeadlines(DoorProcess&) {
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
    caller.type("C\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
    caller.type("1\r");
  }
  // C at every page prompt until the menu is back; what the caller was shown meanwhile.
  std::string readToTheMenu() {
    std::size_t from = caller.received().size();
    while (true) {
      int seen = caller.waitForAny({continuePrompt, choicePrompt});
      if (seen != 0) {
        EXPECT_EQ(seen, 1) << caller.received();
        break;
      }
      caller.type("C\r");
    }
    return caller.received().substr(from);
  }
  // Whether the lines stand in the text in their order.
  static ::testing::AssertionResult showsInOrder(const std::string& text,
                                                 const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
      if (line.empty()) continue;
      std::size_t found = text.find(line, at);
      if (found == std::string::npos)
        return ::testing::AssertionFailure() << "not shown in order: " << line;
      at = found + line.size();
    }
    return ::testing::AssertionSuccess();
  }
  FeedServer server;
  DoorDirectory door;
  CallerLine caller;
};

TEST_F(NewsCall, ABulletinFromFeedsReachesTheCallerPageByPage) {
  std::vector<TestItem> items = stories("World");
  items[2].title = "Alert &amp;#27;[31mRED&amp;#27;[0m and a bell &amp;#7; here";
  server.put("world.xml", news_test::rssFeed("World Desk", items));
  // Latin-1 without a declaration: the HTTP charset says it.
  server.put(
      "latin.xml",
      "<rss version=\"2.0\"><channel><title>Caf\xe9 Society</title><item><title>Caf\xe9 "
      "opens on the square</title><link>http://example.org/cafe</link></item></channel></rss>");
  door.write("NEWS.DEF", "HEADLINE.ZAQ " + server.url("/feeds/world.xml") + "\nHEADLINE.ZAQ " +
                             server.url("/charset/ISO-8859-1/latin.xml") + "\n");
  news_test::NewsRun run = news_test::runZaqnews(door.path(), {});
  ASSERT_EQ(run.status, 0) << run.err;

  std::string bulletin = door.read("HEADLINE.ZAQ");
  EXPECT_FALSE(news_test::hasControlBytes(bulletin));
  EXPECT_NE(bulletin.find("Caf\x82 opens on the square"), std::string::npos)
      << bulletin;  // é in code page 437
  std::vector<std::string> lines = news_test::crLfLines(bulletin);
  ASSERT_GT(lines.size(), 41u);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    joined += line + " ";
  }
  for (int i = 1; i <= 12; ++i)  // wrapped at blanks only
    EXPECT_NE(joined.find(summaryOf("World", i)), std::string::npos) << i << "\n" << bulletin;
  EXPECT_NE(bulletin.find("World story 12"), std::string::npos);

  DoorProcess process(door, {"--plain-bulletins"});
  chooseHeadlines(process);
  std::string shown = readToTheMenu();
  EXPECT_TRUE(showsInOrder(shown, lines));
  // A page of 20 lines, then the prompt: lines 1 to 20 stand before the first prompt, 21 after it.
  std::size_t firstPrompt = shown.find(continuePrompt);
  ASSERT_NE(firstPrompt, std::string::npos);
  EXPECT_TRUE(showsInOrder(shown.substr(0, firstPrompt), {lines.begin(), lines.begin() + 20}));
  EXPECT_EQ(shown.substr(0, firstPrompt).find(lines[20]), std::string::npos);
  // Nothing of the feed's escapes reaches the caller: the door's own colours only.
  EXPECT_EQ(shown.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(shown.find('\x07'), std::string::npos);
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
}

// ¢ ¥ É ÿ ₧ ƒ are code page 437's bytes 0x9B 0x9D 0x90 0x98 0x9E 0x9F, which a terminal in
// 8-bit mode takes for CSI, OSC, DCS, SOS, PM and APC: from a feed they reach the caller
// as letters.
TEST_F(NewsCall, NoEightBitControlReachesTheCallerFromAFeed) {
  server.put(
      "price.xml",
      news_test::rssFeed(
          "Prices", {{"Price \u00a22J \u00a50;PWNED\u00a3", "http://example.org/p",
                      "\u00c9ire \u00ff \u20a7 \u0192 \u00a2[2J \u00e9", news_test::hoursAgo(1)}}));
  door.write("NEWS.DEF", "HEADLINE.ZAQ " + server.url("/feeds/price.xml") + "\n");
  news_test::NewsRun run = news_test::runZaqnews(door.path(), {});
  ASSERT_EQ(run.status, 0) << run.err;

  DoorProcess process(door, {"--plain-bulletins"});
  chooseHeadlines(process);
  std::string shown = readToTheMenu();
  EXPECT_NE(shown.find("Price c2J Y0;PWNED\x9C"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Eire y Pts f c[2J \x82"), std::string::npos) << shown;
  for (unsigned char control : {0x90, 0x98, 0x9B, 0x9D, 0x9E, 0x9F})
    EXPECT_EQ(shown.find(static_cast<char>(control)), std::string::npos)
        << std::hex << int{control};
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
}

TEST_F(NewsCall, ABulletinReplacedWhileTheDoorShowsItStaysWholeOnThePage) {
  server.put("world.xml", news_test::rssFeed("World Desk", stories("Old", 30)));
  door.write("NEWS.DEF", "HEADLINE.ZAQ " + server.url("/feeds/world.xml") + "\n");
  ASSERT_EQ(news_test::runZaqnews(door.path(), {}).status, 0);
  // Larger than the door's first read of a file (a page of memory), so that the pages
  // after the first come from reads made after the replacement.
  ASSERT_GT(door.read("HEADLINE.ZAQ").size(), 4096u);
  std::vector<std::string> oldLines = news_test::crLfLines(door.read("HEADLINE.ZAQ"));

  DoorProcess process(door, {"--plain-bulletins"});
  chooseHeadlines(process);
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();  // the first page is shown
  server.put("world.xml", news_test::rssFeed("World Desk", stories("New", 30)));
  news_test::NewsRun run = news_test::runZaqnews(door.path(), {"--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_NE(door.read("HEADLINE.ZAQ").find("New story 1"), std::string::npos);

  caller.type("C\r");
  std::string rest = readToTheMenu();
  EXPECT_TRUE(showsInOrder(rest, {oldLines.begin() + 20, oldLines.end()}));
  EXPECT_EQ(rest.find("New story"), std::string::npos);

  caller.type("1\r");  // the next reading is the new bulletin
  EXPECT_TRUE(caller.waitFor("New story 1")) << caller.received();
  readToTheMenu();
  caller.type("20\r");
  EXPECT_EQ(process.waitForExit(), 0);
}

}  // namespace
}  // namespace zaq::e2e
