// NEWS.DEF read into feed sources: what a good line gives, and the lines that are refused.
#include "news/news_def.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

TEST(NewsDef, GoodLinesGiveTheirBulletinAddressAndSettings) {
  NewsDef def = parseNewsDef(
      "# category   feed\r\n"
      "\r\n"
      "headline.zaq\thttps://news.example.org/world/rss.xml\r\n"
      "   HEADLINE.ZAQ   https://example.net/top.atom  items=10 days=0 every=60\r\n"
      "Weather.Zaq file:///var/lib/weather/to%20day.xml\n"
      "TECHNOL.ZAQ file://localhost/srv/tech.xml");
  ASSERT_TRUE(def.problems.empty()) << def.problems[0].what;
  ASSERT_EQ(def.feeds.size(), 4u);
  EXPECT_EQ(def.feeds[0].bulletin, "HEADLINE.ZAQ");
  EXPECT_EQ(def.feeds[0].line, 3);
  EXPECT_EQ(def.feeds[0].where.kind, FeedAddress::Kind::Web);
  EXPECT_EQ(def.feeds[0].maxItems, 30);
  EXPECT_EQ(def.feeds[0].maxDays, 14);
  EXPECT_EQ(def.feeds[0].intervalMinutes, 15);
  EXPECT_EQ(def.feeds[1].maxItems, 10);
  EXPECT_EQ(def.feeds[1].maxDays, 0);
  EXPECT_EQ(def.feeds[1].intervalMinutes, 60);
  EXPECT_EQ(def.feeds[2].bulletin, "WEATHER.ZAQ");
  EXPECT_EQ(def.feeds[2].where.kind, FeedAddress::Kind::File);
  EXPECT_EQ(def.feeds[2].where.path, "/var/lib/weather/to day.xml");
  EXPECT_EQ(def.feeds[3].where.path, "/srv/tech.xml");
}

TEST(NewsDef, EachWrongLineIsAProblemOfItsLine) {
  struct Case {
    std::string line, what;
  };
  const std::vector<Case> cases = {
      {"BULLETIN.ZAQ https://a.example/", "\"BULLETIN.ZAQ\" is not one of the door's bulletins"},
      {"HEADLINE.ZAQ", "no feed address after \"HEADLINE.ZAQ\""},
      {"HEADLINE.ZAQ gopher://a.example/",
       "the address \"gopher://a.example/\" uses gopher:, but only https:, "
       "http: and file: feeds are read"},
      {"HEADLINE.ZAQ example.org/feed",
       "the address \"example.org/feed\" is not an address: begin it with "
       "https://, http:// or file://"},
      {"HEADLINE.ZAQ https:/a.example/",
       "the address \"https:/a.example/\" lacks the // after https:"},
      {"HEADLINE.ZAQ file://server/share/feed.xml",
       "the address \"file://server/share/feed.xml\" names the host \"server\": a file: address is "
       "read on this "
       "machine only"},
      {"HEADLINE.ZAQ file:///a%00b", "the address \"file:///a%00b\" holds %00, which no path may"},
      {"HEADLINE.ZAQ https://a.example/ items=31", "\"items=31\" is out of range"},
      {"HEADLINE.ZAQ https://a.example/ days=-1", "\"days=-1\" is out of range"},
      {"HEADLINE.ZAQ https://a.example/ days=7d", "\"days=7d\" is not a whole number"},
      {"HEADLINE.ZAQ https://a.example/ items", "\"items\" has no value"},
      {"HEADLINE.ZAQ https://a.example/ items=3 items=4", "items= is given twice"},
      {"HEADLINE.ZAQ https://a.example/ https://b.example/",
       "\"https://b.example/\" after the address is not a setting"},
      {"HEADLINE.ZAQ https://a.example/ \x1b[2J", "\"?[2J\" after the address is not a setting"},
      {"HEADLINE.ZAQ https://a.example/" + std::string(65536, 'x'), "is longer than 65536 bytes"},
      {"# a comment" + std::string(65536, ' '), "is longer than 65536 bytes"},
      {std::string("HEADLINE.ZAQ https://a.example/\0.evil.example/", 46), "holds a NUL byte"},
      {std::string("# \0", 3), "holds a NUL byte"},
  };
  for (const Case& c : cases) {
    NewsDef def = parseNewsDef("# first line\n" + c.line + "\n");
    ASSERT_EQ(def.problems.size(), 1u) << c.line;
    EXPECT_EQ(def.problems[0].line, 2) << c.line;
    EXPECT_EQ(def.problems[0].what, c.what) << c.line;
    EXPECT_FALSE(def.problems[0].fix.empty());
  }
}

TEST(NewsDef, TheSameFeedTwiceForABulletinAndAnEmptyFileAreProblems) {
  NewsDef twice = parseNewsDef(
      "NEWS.ZAQ https://a.example/\nHEADLINE.ZAQ https://a.example/\nnews.zaq "
      "https://a.example/\n");
  ASSERT_EQ(twice.problems.size(), 1u);
  EXPECT_EQ(twice.problems[0].line, 3);
  EXPECT_EQ(twice.problems[0].what, "the same feed for NEWS.ZAQ as line 1");
  NewsDef empty = parseNewsDef("# nothing yet\n\n");
  ASSERT_EQ(empty.problems.size(), 1u);
  EXPECT_EQ(empty.problems[0].line, 0);
  EXPECT_EQ(empty.problems[0].what, "names no feed");
}

}  // namespace
}  // namespace zaq
