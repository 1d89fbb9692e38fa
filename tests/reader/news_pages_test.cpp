// The news view's pages for screens of several sizes, in both scripts: no line wider
// than the screen, no page taller than it, whole items on a page, and an item taller
// than a page cut with its title heading each later part.
#include "reader/news_pages.h"

#include <gtest/gtest.h>

#include "text/terminal_text.h"

namespace zaq {
namespace {

StoredItem story(int n, const std::string& summary) {
  return {.id = std::to_string(n),
          .title = "Story " + std::to_string(n),
          .source = "Desk",
          .published = 1'798'120'800,
          .firstSeen = 0,
          .summary = summary,
          .fullText = "",
          .link = "https://example.org/" + std::to_string(n)};
}

StoredBulletin bulletinOf(std::vector<StoredItem> items) {
  return {.name = "HEADLINE.ZAQ",
          .fetchedAt = 1'798'120'800,
          .fileSize = 0,
          .fileModifiedNs = 0,
          .items = std::move(items)};
}

// Every page fits the screen: its lines and one row for the prompt.
void expectFits(const std::vector<NewsPage>& pages, const NewsLayout& layout) {
  ASSERT_FALSE(pages.empty());
  for (const NewsPage& page : pages) {
    EXPECT_LE(page.size(), static_cast<std::size_t>(layout.screen.rows - 1));
    for (const NewsLine& line : page) {
      std::size_t width = layout.utf8 ? terminalWidth(line.text) : line.text.size();
      EXPECT_LT(width, static_cast<std::size_t>(layout.screen.columns)) << line.text;
      if (layout.utf8) {
        EXPECT_EQ(terminalSafeUtf8(line.text), line.text) << "sound UTF-8";
      }
      for (unsigned char c : line.text) EXPECT_TRUE(c >= 32 && c != 127) << line.text;
      EXPECT_LE(localNewsLine(line.text, layout).size(), 79u);
    }
  }
}

// The page (index) that shows the line beginning so; -1 when none does.
int pageShowing(const std::vector<NewsPage>& pages, const std::string& start) {
  for (std::size_t p = 0; p < pages.size(); ++p)
    for (const NewsLine& line : pages[p])
      if (line.text.starts_with(start)) return static_cast<int>(p);
  return -1;
}

TEST(NewsPages, WholeItemsFillEachPageUnderTheHeading) {
  std::vector<StoredItem> items;
  for (int n = 1; n <= 30; ++n)
    items.push_back(story(n,
                          "A summary long enough to take two lines at 80 columns once "
                          "wrapped, (end-" +
                              std::to_string(n) + ")"));
  for (ScreenSize screen : {ScreenSize{24, 80}, ScreenSize{50, 132}, ScreenSize{25, 40}}) {
    for (bool utf8 : {false, true}) {
      SCOPED_TRACE(std::to_string(screen.rows) + "x" + std::to_string(screen.columns) +
                   (utf8 ? " utf-8" : " cp437"));
      NewsLayout layout{screen, utf8};
      std::vector<NewsPage> pages = newsListPages(bulletinOf(items), "HEADLINES", layout);
      expectFits(pages, layout);
      for (const NewsPage& page : pages) {
        ASSERT_GE(page.size(), 3u);
        EXPECT_EQ(page[0].role, NewsRole::Heading);
        EXPECT_TRUE(page[0].text.starts_with("HEADLINES - 30 items - fetched ")) << page[0].text;
      }
      // Each item whole on the page of its title, and the items in their order.
      int previous = 0;
      for (int n = 1; n <= 30; ++n) {
        std::string number =
            (n < 10 ? " " : "") + std::to_string(n) + ". Story " + std::to_string(n);
        int page = pageShowing(pages, number);
        ASSERT_GE(page, previous) << n;
        previous = page;
        bool ended = false;
        for (const NewsLine& line : pages[static_cast<std::size_t>(page)])
          ended = ended || line.text.ends_with("(end-" + std::to_string(n) + ")");
        EXPECT_TRUE(ended) << "item " << n << " split";
      }
      // A page leaves no room for the next page's first item: as few pages as whole
      // items allow.
      for (std::size_t p = 0; p + 1 < pages.size(); ++p) {
        const NewsPage& next = pages[p + 1];
        std::size_t firstItem = 0;
        while (2 + firstItem < next.size() && !next[2 + firstItem].text.empty()) ++firstItem;
        EXPECT_GT(pages[p].size() + 1 + firstItem, static_cast<std::size_t>(screen.rows - 1)) << p;
      }
    }
  }
}

TEST(NewsPages, AnItemTallerThanAPageIsCutUnderItsTitleMarkedContinued) {
  std::string report;
  for (int p = 1; p <= 40; ++p)
    report += "Paragraph " + std::to_string(p) + " of the report, which is long enough to wrap.\n";
  StoredItem tall = story(2, "Short.");
  tall.fullText = report;
  tall.link = "https://example.org/" + std::string(200, 'x');
  StoredBulletin bulletin = bulletinOf({story(1, "One."), tall});
  for (bool utf8 : {false, true}) {
    NewsLayout layout{{24, 80}, utf8};
    std::vector<NewsPage> pages = newsItemPages(bulletin, 1, layout);
    expectFits(pages, layout);
    ASSERT_GE(pages.size(), 4u);
    EXPECT_EQ(pages[0][0].text, "2. Story 2");
    EXPECT_EQ(pages[0][1].text, "Desk - " + pages[0][1].text.substr(7));
    for (std::size_t p = 1; p < pages.size(); ++p) {
      EXPECT_EQ(pages[p][0].text, "2. Story 2 (continued)");
      EXPECT_EQ(pages[p][0].role, NewsRole::Title);
    }
    // Every paragraph once, in order, and the link whole over its lines at the end.
    std::string shown;
    for (const NewsPage& page : pages)
      for (const NewsLine& line : page) shown += line.text + "\n";
    std::size_t at = 0;
    for (int p = 1; p <= 40; ++p) {
      std::size_t found = shown.find("Paragraph " + std::to_string(p) + " of", at);
      ASSERT_NE(found, std::string::npos) << p;
      at = found;
    }
    std::string link;
    for (const NewsLine& line : pages.back())
      if (line.role == NewsRole::Link) link += line.text;
    EXPECT_EQ(link, tall.link);
  }
  // Without a full text, the summary is the item's text.
  std::vector<NewsPage> shortOne = newsItemPages(bulletin, 0, {{24, 80}, false});
  ASSERT_EQ(shortOne.size(), 1u);
  EXPECT_EQ(shortOne[0][3].text, "One.");
  // A title taller than a page in the list: cut, its first line heading the rest.
  StoredItem huge = story(3, "");
  huge.title = std::string(3000, 'w') + " end";
  std::vector<NewsPage> list =
      newsListPages(bulletinOf({story(1, "One."), huge}), "NEWS", {{24, 80}, true});
  expectFits(list, {{24, 80}, true});
  ASSERT_GE(list.size(), 3u);
  EXPECT_TRUE(list[2][2].text.ends_with(" (continued)")) << list[2][2].text;
}

TEST(NewsPages, TheCallersScriptDecidesTheText) {
  StoredItem item =
      story(1, "\xd0\x9c\xd1\x8d\xd1\x80 \xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b\xd0\xbb");
  item.title =
      "M\xc3\xa3"
      "e \x1b[2J\xc2\x9b\xe6\x9d\xb1\xe4\xba\xac";
  StoredBulletin bulletin = bulletinOf({item});
  NewsPage utf8 = newsListPages(bulletin, "NEWS", {{24, 80}, true})[0];
  EXPECT_EQ(utf8[2].text,
            "1. M\xc3\xa3"
            "e [2J\xe6\x9d\xb1\xe4\xba\xac");
  EXPECT_EQ(utf8[4].text,
            "   \xd0\x9c\xd1\x8d\xd1\x80 \xd0\xbe\xd1\x82\xd0\xba\xd1\x80\xd1\x8b\xd0\xbb");
  NewsPage cp437 = newsListPages(bulletin, "NEWS", {{24, 80}, false})[0];
  EXPECT_EQ(cp437[2].text, "1. Mae [2J ??");
  EXPECT_EQ(cp437[3].role, NewsRole::Source);
}

}  // namespace
}  // namespace zaq
