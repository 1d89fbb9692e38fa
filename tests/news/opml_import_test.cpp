// NEWS.DEF lines from an OPML export: each feed placed by its folder or category, the
// others left as comments, and files that are no OPML refused with the cause.
#include "news/opml_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "news/news_def.h"

namespace zaq {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream file(std::string(ZAQ_SOURCE_DIR) + "/tests/news/opml/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(OpmlImport, FeedsGoToTheBulletinTheirCategoryNames) {
  OpmlImport import = importOpml(fixture("reader-export.opml"));
  ASSERT_TRUE(import.ok) << import.error;
  EXPECT_EQ(import.lines,
            "# NEWS.DEF lines for the 7 feeds of an OPML file (zaqnews --import-opml):\n"
            "# check them, add them to NEWS.DEF, and place those left as comments.\n"
            "# Example Tech (Tech News)\n"
            "TECHNOL.ZAQ  https://example.com/tech/feed\n"
            "# Kernel (Tech News)\n"
            "TECHNOL.ZAQ  https://kernel.example/feed.atom\n"
            "# Match Reports (Sport)\n"
            "SPORTS.ZAQ  https://sport.example/rss\n"
            "# Recipes & More (Cooking): no bulletin matches; begin the line with one and "
            "remove the \"# \"\n"
            "# https://recipes.example/rss\n"
            "# Forecast (/Weather)\n"
            "WEATHER.ZAQ  https://weather.example/today.xml\n"
            "# World Desk: no bulletin matches (no category); begin the line with one and "
            "remove the \"# \"\n"
            "# https://news.example.org/world/rss.xml\n"
            "# Broken: left out, the address \"gopher://old.example/feed\" uses gopher:, but "
            "only https:, http: and file: feeds are read\n");
  // What it prints is a NEWS.DEF as it stands.
  NewsDef def = parseNewsDef(import.lines);
  EXPECT_TRUE(def.problems.empty());
  EXPECT_EQ(def.feeds.size(), 4u);
}

TEST(OpmlImport, CategoriesAndOddOutlines) {
  struct Case {
    const char* body;
    const char* line;
  } cases[] = {
      {"<outline text='World &amp; Politics'><outline text='A' xmlUrl='https://a.example/'/>"
       "</outline>",
       "ISSUES.ZAQ  https://a.example/"},  // a specific subject before the general "world"
      {"<outline text='Top'><outline text='Health'><outline text='B' "
       "xmlUrl='https://b.example/f'/></outline></outline>",
       "HEALTH.ZAQ  https://b.example/f"},
      {"<outline text='C' category='/News/Business' xmlUrl='https://c.example/f'/>",
       "BANKING.ZAQ  https://c.example/f"},
      {"<outline text='D' xmlUrl='https://d.example/a feed'/>",
       "# https://d.example/a%20feed"},  // a blank would end the address
      {"<outline text='G' xmlUrl='https://g.example/&#x9B;2J&#x7F;\xC3\xA9'/>",
       "# https://g.example/%C2%9B2J%7F\xC3\xA9"},  // controls drive no terminal; letters stay
      {"<outline text='E' xmlUrl='https://user:pw@e.example/f' category='weather'/>",
       "WEATHER.ZAQ  https://user:pw@e.example/f"},  // the sysop's own line keeps its password
  };
  for (const Case& c : cases) {
    OpmlImport import =
        importOpml(std::string("<opml version='1.0'><body>") + c.body + "</body></opml>");
    ASSERT_TRUE(import.ok) << c.body << ": " << import.error;
    EXPECT_NE(import.lines.find(std::string("\n") + c.line + "\n"), std::string::npos)
        << c.body << "\n"
        << import.lines;
  }
  OpmlImport twice = importOpml(
      "<opml><body><outline text='Tech'><outline text='F' xmlUrl='https://f.example/'/></outline>"
      "<outline text='Science'><outline text='F' xmlUrl='https://f.example/'/></outline></body>"
      "</opml>");
  ASSERT_TRUE(twice.ok);
  EXPECT_EQ(twice.lines.find("TECHNOL.ZAQ  https://f.example/"),
            twice.lines.rfind("TECHNOL.ZAQ  https://f.example/"));
}

TEST(OpmlImport, FilesThatAreNoOpmlAreRefused) {
  struct Case {
    std::string document, error;
  } cases[] = {
      {"<rss version='2.0'><channel/></rss>", "not an OPML file (root element <rss>)"},
      {"<opml><body><outline text='Folder'/></body></opml>",
       "names no feed (no outline has an xmlUrl)"},
      {"<opml><body>\n<outline></body></opml>", "line 2: "},
      {"", "line 1: "},
  };
  for (const Case& c : cases) {
    OpmlImport import = importOpml(c.document);
    EXPECT_FALSE(import.ok) << c.document;
    EXPECT_EQ(import.error.substr(0, c.error.size()), c.error) << import.error;
  }
}

}  // namespace
}  // namespace zaq
