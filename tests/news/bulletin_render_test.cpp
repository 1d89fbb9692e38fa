// The bulletin's bytes: the heading, the items merged and chosen, and lines a caller's
// screen shows as they are (code page 437, 79 columns, CR LF, no control byte).
#include "news/bulletin_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace zaq {
namespace {

constexpr std::int64_t now = 1798121100;  // Thu 24 Dec 2026 14:05 UTC
constexpr std::int64_t hour = 3600, day = 86400;

class BulletinRender : public ::testing::Test {
 protected:
  void SetUp() override { setTimeZone("UTC0"); }
  void TearDown() override {
    unsetenv("TZ");
    tzset();
  }
  static void setTimeZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }
};

std::vector<std::string> linesOf(const std::string& bulletin) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bulletin.size()) {
    std::size_t end = bulletin.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "the last line ends in CR LF";
    if (end == std::string::npos) end = bulletin.size();
    lines.push_back(bulletin.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The first line after each blank line: the items' titles (of one line each).
std::vector<std::string> titlesOf(const std::string& bulletin) {
  std::vector<std::string> titles;
  std::vector<std::string> lines = linesOf(bulletin);
  for (std::size_t i = 1; i + 1 < lines.size(); ++i)
    if (lines[i].empty()) titles.push_back(lines[i + 1]);
  return titles;
}

FeedItem item(std::string title, std::string link, std::optional<std::int64_t> published,
              std::string summary = "", std::string guid = "") {
  FeedItem made;
  made.title = std::move(title);
  made.link = std::move(link);
  made.guid = std::move(guid);
  made.summary = {std::move(summary), false};
  made.published = published;
  return made;
}

TEST_F(BulletinRender, ItemsMergedNewestFirstEachOnce) {
  Feed world{
      "World News",
      {item("Bridge approved", "https://w.example/bridge", now - 2 * hour,
            "The council voted.\nWork starts in spring."),
       item("Undated from world", "https://w.example/undated", std::nullopt, "Undated from world"),
       item("Caf\u00e9 opens", "https://w.example/cafe", now - 5 * hour, "", "cafe-2026")}};
  Feed top{"Top Stories",
           {item("Bridge approved!", "https://w.example/bridge", now - hour),  // same link
            item("Caf\u00e9 opens", "https://t.example/cafe", now - 6 * hour, "",
                 "cafe-2026"),  // same guid
            item("Snow", "https://t.example/snow", now - 3 * hour, "Roads shut."),
            item("Undated from top", "", std::nullopt, "No link.")}};
  std::string bulletin = renderBulletin("HEADLINES", {{&world, 30, 14}, {&top, 30, 14}}, now).bytes;
  EXPECT_EQ(bulletin,
            "HEADLINES - updated Thu 24 Dec 2026 14:05 - World News, Top Stories\r\n"
            "\r\n"
            "Bridge approved!\r\n"
            "Top Stories - Thu 24 Dec 2026 13:05\r\n"
            "\r\n"
            "Snow\r\n"
            "Top Stories - Thu 24 Dec 2026 11:05\r\n"
            "Roads shut.\r\n"
            "\r\n"
            "Caf\x82 opens\r\n"
            "World News - Thu 24 Dec 2026 09:05\r\n"
            "\r\n"
            "Undated from world\r\n"
            "World News\r\n"
            "\r\n"
            "Undated from top\r\n"
            "Top Stories\r\n"
            "No link.\r\n");
}

TEST_F(BulletinRender, EachFeedsCountAndAgeThenThirtyInAll) {
  Feed many{"Many", {}};
  for (int i = 0; i < 50; ++i)
    many.items.push_back(item("Item " + std::to_string(i), "", now - i * day));
  many.items.push_back(item("Undated", "", std::nullopt));
  struct Case {
    int maxItems, maxDays;
    std::size_t count;
    const char* last;
  } cases[] = {
      {30, 14, 16, "Undated"},  // items 0..14 are at most 14 days old; undated ones stay
      {5, 14, 5, "Item 4"},    {30, 0, 30, "Item 29"},           {100, 0, 30, "Item 29"},
      {3, 1, 3, "Undated"},    {0, 0, 1, "No news at present."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> titles =
        titlesOf(renderBulletin("X", {{&many, c.maxItems, c.maxDays}}, now).bytes);
    EXPECT_EQ(titles.size(), c.count) << c.maxItems << " " << c.maxDays;
    if (!titles.empty()) {
      EXPECT_EQ(titles.back(), c.last) << c.maxItems << " " << c.maxDays;
    }
  }
  // The newest of the feed are taken, wherever the feed lists them.
  Feed shuffled{"S",
                {item("Old", "", now - 3 * day), item("New", "", now), item("Mid", "", now - day)}};
  EXPECT_EQ(titlesOf(renderBulletin("X", {{&shuffled, 2, 0}}, now).bytes),
            (std::vector<std::string>{"New", "Mid"}));
}

TEST_F(BulletinRender, LinesStayWithin79ColumnsAndCarryNoControlByte) {
  std::string longWord(200, 'w');
  std::string summary;
  for (int i = 0; i < 200; ++i) summary += "word" + std::to_string(i) + " ";
  Feed hostile{
      std::string(120, 'F') + " Feed",
      {item("\x1b[2J\x1b[31mRed title\x07 " + longWord + " \u201cquoted\u201d \u00e9",
            "https://h.example/1", now, "Para one\tends\r\n\x1b[H" + summary + "\n" + longWord),
       item("Tiny", "", now - 1, "First\nSecond\nThird\nFourth\nFifth")}};
  std::string bulletin =
      renderBulletin("CATEGORY " + std::string(100, 'C'), {{&hostile, 30, 0}}, now).bytes;
  for (char byte : bulletin) {
    auto value = static_cast<unsigned char>(byte);
    EXPECT_TRUE((value >= 32 && value != 127) || byte == '\r' || byte == '\n') << int{value};
  }
  EXPECT_EQ(bulletin.find("\r\n\n"), std::string::npos);
  std::vector<std::string> lines = linesOf(bulletin);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  }
  // The heading cut at three lines, the title whole, the source cut so that its date
  // stays, the summaries at four lines; each cut ends in "...".
  ASSERT_EQ(lines.size(), 3 + 1 + 4 + 1 + 4 + 1 + 2 + 4u) << bulletin;
  EXPECT_TRUE(lines[2].ends_with("...")) << lines[2];
  EXPECT_EQ(lines[4], "[2J [31mRed title");
  EXPECT_EQ(lines[5] + lines[6], std::string(158, 'w'));
  EXPECT_EQ(lines[7], std::string(42, 'w') + " \"quoted\" \x82");
  EXPECT_TRUE(lines[8].starts_with("FFFF")) << lines[8];
  EXPECT_TRUE(lines[8].ends_with("... - Thu 24 Dec 2026 14:05")) << lines[8];
  EXPECT_EQ(lines[9], "Para one ends");
  EXPECT_TRUE(lines[12].ends_with("...")) << lines[12];
  EXPECT_EQ(lines[19], "Fourth...");
}

// Within a feed an item repeats another by its guid, or without one by link and title
// together: a podcast that links every episode to its home page shows every episode.
// Across feeds a guid or a link is enough, and a title alone never is.
TEST_F(BulletinRender, RepeatsWithinAFeedAndAcrossFeeds) {
  const std::string home = "https://pod.example/";
  Feed podcast{
      "Pod",
      {item("Episode 3", home, now - hour, "", "ep3"),
       item("Episode 3 (again)", home, now - hour, "", "ep3"),  // same guid
       item("Episode 2", home, now - 2 * hour, "", "ep2"), item("Episode 1", home, now - 3 * hour),
       item("Episode 1", home, now - 4 * hour)}};  // same link and title, no guid
  Feed other{"Other",
             {item("Episode 2", "https://other.example/2", now - 5 * hour),  // a title alone
              item("Shared", home, now - 6 * hour)}};                        // the link of Pod's
  EXPECT_EQ(titlesOf(renderBulletin("P", {{&podcast, 30, 0}, {&other, 30, 0}}, now).bytes),
            (std::vector<std::string>{"Episode 3", "Episode 2", "Episode 1", "Episode 2"}));
}

// A working feed none of whose items is within days= keeps its newest few in the
// bulletin, never "No news at present.", and the bulletin says which feeds did.
TEST_F(BulletinRender, AnAgeLimitNeverEmptiesABulletin) {
  Feed old{"Old", {}};
  for (int i = 0; i < 8; ++i)
    old.items.push_back(item("Old " + std::to_string(i), "", now - (30 + i) * day));
  Feed fresh{"Fresh", {item("Fresh", "https://f.example/1", now - hour)}};
  struct Case {
    int maxItems;
    std::size_t shown;
  } cases[] = {{30, 5}, {3, 3}};
  for (const Case& c : cases) {
    Bulletin bulletin = renderBulletin("X", {{&fresh, 30, 14}, {&old, c.maxItems, 14}}, now);
    EXPECT_EQ(bulletin.items, 1 + c.shown) << bulletin.bytes;
    EXPECT_EQ(bulletin.feedsShown, 2u);
    EXPECT_EQ(bulletin.newestOnly, std::vector<std::size_t>{1});
    EXPECT_NE(bulletin.bytes.find("Old 0\r\n"), std::string::npos);
    EXPECT_EQ(bulletin.bytes.find("Old " + std::to_string(c.shown) + "\r\n"), std::string::npos);
  }
  Bulletin recent = renderBulletin("X", {{&fresh, 30, 14}}, now);
  EXPECT_TRUE(recent.newestOnly.empty());
  EXPECT_EQ(recent.items, 1u);
}

// A summary cut where its own text ends in an ellipsis ends in one, not in "....".
TEST_F(BulletinRender, ACutSummaryEndsInOneEllipsis) {
  for (const char* last : {"Fourth line...", "Fourth line\u2026", "Fourth line. . ."}) {
    Feed feed{"F", {item("T", "", now, std::string("One\nTwo\nThree\n") + last + "\nFifth")}};
    std::string bytes = renderBulletin("X", {{&feed, 30, 0}}, now).bytes;
    EXPECT_NE(bytes.find("\r\nFourth line...\r\n"), std::string::npos) << last << "\n" << bytes;
  }
}

// RSS lets an item have a description and no title; two such items are not repeats of
// each other, and an item with nothing to show is left out.
TEST_F(BulletinRender, UntitledItemsShowTheirSummary) {
  Feed feed{"Notes",
            {item("", "", now - hour, "The ferry runs late."), item("", "", now - 2 * hour, "Fog."),
             item("", "https://n.example/empty", now)}};
  EXPECT_EQ(renderBulletin("NOTES", {{&feed, 30, 0}}, now).bytes,
            "NOTES - updated Thu 24 Dec 2026 14:05 - Notes\r\n"
            "\r\n"
            "Notes - Thu 24 Dec 2026 13:05\r\n"
            "The ferry runs late.\r\n"
            "\r\n"
            "Notes - Thu 24 Dec 2026 12:05\r\n"
            "Fog.\r\n");
}

TEST_F(BulletinRender, TimesAreLocal) {
  setTimeZone("CET-1");
  Feed feed{"Local", {item("Dated", "", now - hour)}};
  std::string bulletin = renderBulletin("LOCAL", {{&feed, 30, 0}}, now).bytes;
  EXPECT_NE(bulletin.find("updated Thu 24 Dec 2026 15:05"), std::string::npos) << bulletin;
  EXPECT_NE(bulletin.find("Local - Thu 24 Dec 2026 14:05\r\n"), std::string::npos) << bulletin;
}

}  // namespace
}  // namespace zaq
