// The feed parser on the fixture feeds of tests/news/feeds: each format, HTML, escaped
// HTML and XHTML, entities and CDATA, namespaces under any prefix, the encodings feeds
// use, control characters, and documents that must fail whole.
#include "news/feed_parser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace zaq {
namespace {

std::string fixture(const std::string& name) {
  std::ifstream file(std::string(ZAQ_SOURCE_DIR) + "/tests/news/feeds/" + name, std::ios::binary);
  EXPECT_TRUE(file.is_open()) << name;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

struct Item {
  std::string title, link, summary;
  std::optional<std::int64_t> published;
};

void expectFeed(const std::string& name, const std::string& title, const std::vector<Item>& items) {
  SCOPED_TRACE(name);
  ParsedFeed parsed = parseFeed(fixture(name), "");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_EQ(parsed.feed.title, title);
  ASSERT_EQ(parsed.feed.items.size(), items.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    const FeedItem& read = parsed.feed.items[i];
    EXPECT_EQ(read.title, items[i].title) << i;
    EXPECT_EQ(read.link, items[i].link) << i;
    EXPECT_EQ(summaryText(read), items[i].summary) << i;
    EXPECT_EQ(read.published, items[i].published) << i;
  }
}

constexpr std::int64_t dec24 = 1798070400;  // 2026-12-24 00:00 UTC
constexpr std::int64_t hour = 3600, day = 86400;

TEST(FeedParser, Rss2WithEscapedHtmlCdataModulesAndMissingParts) {
  expectFeed(
      "rss2.xml", "Example World News",
      {{"Council approves the new bridge", "https://news.example.org/world/bridge",
        "The council voted 7 to 2 on Tuesday.\nWork starts in spring.", dec24 + 14 * hour + 300},
       {"Tom & Jerry <3 \"classic\" cartoons", "https://news.example.org/world/cartoons",
        "- Season one\n- Season two", dec24 - day + 8 * hour + 1800},
       {"", "https://news.example.org/world/ferry",
        "A short note with no title: the ferry runs late today.", dec24 - day + 23 * hour},
       {"Breaking: markets & more \u2014 live", "https://news.example.org/world/markets",
        "Only full content here.\nSecond line.", dec24 - 2 * day + 7 * hour},
       {"An undated item", "https://news.example.org/world/undated",
        "Plain text, no date.\nA second paragraph.", std::nullopt}});
}

TEST(FeedParser, Rss1AndRss091) {
  expectFeed(
      "rss1.rdf", "Example Tech",
      {{"A faster chip", "https://example.com/tech/1", "Twice the speed & half the power.",
        dec24 + 8 * hour},
       {"Phones fold again", "https://example.com/tech/2", "Folding phones return.", dec24 - day}});
  // HTML entity names from a DTD that is never loaded.
  expectFeed("rss091.xml", "Caf\u00e9 News",
             {{"Cr\u00e8me br\u00fbl\u00e9e\u00a0day", "http://cafe.example/1",
               "Le caf\u00e9 & les croissants.", std::nullopt}});
}

TEST(FeedParser, RssVariantsSeenInTheWild) {
  struct Case {
    const char* name;
    const char* document;
    const char* feedTitle;
    std::vector<std::string> itemTitles;
  } cases[] = {
      {"RSS 0.90",
       "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'"
       " xmlns='http://my.netscape.com/rdf/simple/0.9/'><channel><title>Ninety</title></channel>"
       "<item><title>First</title><link>http://n.example/1</link></item></rdf:RDF>",
       "Ninety",
       {"First"}},
      {"RSS 2.0 in a namespace",
       "<rss version='2.0' "
       "xmlns='http://backend.userland.com/rss2'><channel><title>Userland</title>"
       "<item><title>Namespaced</title></item></channel></rss>",
       "Userland",
       {"Namespaced"}},
      {"items beside the channel, an image's title",
       "<rss version='0.92'><channel><title>Beside</title><image><title>Logo</title></image>"
       "<item><title>Inside</title></item></channel><item><title>Outside</title></item></rss>",
       "Beside",
       {"Inside", "Outside"}},
      {"no items", "<rss version='2.0'><channel><title>Quiet</title></channel></rss>", "Quiet", {}},
      {"HTML entities inside and after CDATA",
       "<rss version='2.0'><channel><title>Caf&eacute;s</title><item><title><![CDATA[Caf&eacute; "
       "&amp; ]]]]></title></item><item><title>Cr&egrave;me</title></item></channel></rss>",
       "Caf\u00e9s",
       {"Caf\u00e9 & ]]", "Cr\u00e8me"}},
  };
  for (const Case& c : cases) {
    ParsedFeed parsed = parseFeed(c.document, "");
    ASSERT_TRUE(parsed.ok) << c.name << ": " << parsed.error;
    EXPECT_EQ(parsed.feed.title, c.feedTitle) << c.name;
    std::vector<std::string> titles;
    for (const FeedItem& item : parsed.feed.items) titles.push_back(item.title);
    EXPECT_EQ(titles, c.itemTitles) << c.name;
  }
}

TEST(FeedParser, AtomTextConstructsLinksAndDates) {
  expectFeed(
      "atom.xml", "Example <Top> Stories",
      {{"Snow closes the pass", "https://example.net/snow", "Heavy snow & wind.\nRoads shut.",
        dec24 + 9 * hour},
       {"The quiet village", "https://example.net/village", "First paragraph & more.\n- one\n- two",
        dec24 - day + 16 * hour + 1800},
       {"Rates <b>stay</b> put", "", "The bank left rates unchanged.\nA second paragraph.",
        dec24 - 2 * day + 9 * hour},
       {"Picture of the day", "https://example.net/picture.jpg", "", dec24 - 3 * day + 9 * hour},
       {"Markets open", "https://example.net/markets", "Shares rose & bonds fell.\nMore later.",
        dec24 - 4 * day + 9 * hour}});
  expectFeed("atom-prefixed.xml", "Prefixed Feed",
             {{"Prefixed entry", "https://example.org/prefixed", "XHTML under x:\nSecond",
               dec24 + 6 * hour}});
  expectFeed(
      "atom03.xml", "Old Atom",
      {{"Escaped summary", "https://old.example/1", "Old but fine.", dec24 - 4 * day + 10 * hour},
       {"Base64 content", "https://old.example/2", "", dec24 - 5 * day + 10 * hour}});
}

TEST(FeedParser, EncodingsFromTheDocumentOrElseFromHttp) {
  struct Case {
    const char* file;
    const char* httpCharset;
    const char* feedTitle;
    const char* itemTitle;
  } cases[] = {
      // Windows-1252's quotes in a feed that says ISO-8859-1.
      {"latin1.xml", "", "Nouvelles fran\u00e7aises",
       "\u201c\u00c9t\u00e9\u201d \u00e0 Z\u00fcrich, 5 \u00a3"},
      {"latin1.xml", "utf-8", "Nouvelles fran\u00e7aises",
       "\u201c\u00c9t\u00e9\u201d \u00e0 Z\u00fcrich, 5 \u00a3"},  // the declaration wins
      {"windows1252.xml", "", "Prices \u20ac", "Sale \u2013 50\u20ac off\u2026"},
      {"no-declared-encoding.xml", "windows-1252", "Sans d\u00e9claration",
       "\u201cGr\u00fc\u00dfe\u201d"},
      {"no-declared-encoding.xml", " \"ISO-8859-1\" ", "Sans d\u00e9claration",
       "\u201cGr\u00fc\u00dfe\u201d"},
      // Named nowhere (or by a name no converter knows) and not UTF-8: read as feed
      // readers do, as Windows-1252.
      {"no-declared-encoding.xml", "", "Sans d\u00e9claration", "\u201cGr\u00fc\u00dfe\u201d"},
      {"no-declared-encoding.xml", "x-no-such-charset", "Sans d\u00e9claration",
       "\u201cGr\u00fc\u00dfe\u201d"},
      {"utf8-bom.xml", "iso-8859-1", "BOM first", "Ol\u00e1 S\u00e3o Paulo"},
      {"utf16.xml", "", "Sixteen bits", "\u0141\u00f3d\u017a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " with HTTP charset '" + c.httpCharset + "'");
    ParsedFeed parsed = parseFeed(fixture(c.file), c.httpCharset);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.feed.title, c.feedTitle);
    ASSERT_EQ(parsed.feed.items.size(), 1u);
    EXPECT_EQ(parsed.feed.items[0].title, c.itemTitle);
  }
  // An HTTP charset that says UTF-8 where the document names nothing is believed.
  ParsedFeed wrong = parseFeed(fixture("no-declared-encoding.xml"), "utf-8");
  EXPECT_FALSE(wrong.ok);
  EXPECT_EQ(wrong.error.find("line 2: Input is not proper UTF-8"), 0u) << wrong.error;
  EXPECT_EQ(wrong.error.find('\n'), std::string::npos);
}

TEST(FeedParser, NoControlCharacterSurvivesFromTitlesOrSummaries) {
  ParsedFeed parsed = parseFeed(fixture("control-characters.xml"), "");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  ASSERT_EQ(parsed.feed.items.size(), 1u);
  const FeedItem& item = parsed.feed.items[0];
  EXPECT_EQ(item.title, "[2J[31mRed[0m alert \u2026");
  EXPECT_EQ(summaryText(item), "Bell tab form csi\u203a2J");
  EXPECT_EQ(parsed.feed.title, "Con trol\u203a31m");
  for (const std::string& text : {parsed.feed.title, item.title, summaryText(item)})
    for (std::size_t at = 0; at < text.size(); ++at) {
      auto byte = static_cast<unsigned char>(text[at]);
      EXPECT_TRUE(byte >= 32 && byte != 127) << text;
      if (byte == 0xC2 && at + 1 < text.size()) {
        EXPECT_GE(static_cast<unsigned char>(text[at + 1]), 0xA0) << "a C1 control in " << text;
      }
    }
}

// Entities declared in a DTD, external ones among them, are refused whole: nothing of
// the file or the address they name is read, and no expansion is paid for.
TEST(FeedParser, EntitiesDeclaredInTheDtdAreRefusedAndReadNothing) {
  ParsedFeed parsed = parseFeed(fixture("external-entity.xml"), "");
  EXPECT_FALSE(parsed.ok);
  EXPECT_EQ(parsed.error, "its DTD declares entities or attribute defaults, which no feed needs");
  EXPECT_TRUE(parsed.feed.title.empty() && parsed.feed.items.empty());
}

TEST(FeedParser, DocumentsThatFailWholeWithTheParsersMessage) {
  std::string rss2 = fixture("rss2.xml");
  struct Case {
    std::string name, document, error;
  } cases[] = {
      {"entity bomb", fixture("entity-bomb.xml"), "its DTD declares entities"},
      {"tag mismatch", fixture("mismatched-tag.xml"),
       "line 6: Opening and ending tag mismatch: title line 6 and titel"},
      {"HTML page", fixture("not-xml.html"),
       "line 4: Opening and ending tag mismatch: br line 3 and body"},
      {"XHTML page", fixture("xhtml-page.xml"), "not an RSS or Atom feed (root element <html>)"},
      {"prefixed root", "<x:channel xmlns:x='urn:x'/>",
       "not an RSS or Atom feed (root element <x:channel>)"},
      {"control character by reference", fixture("control-characters-xml11.xml"),
       "line 2: xmlParseCharRef: invalid xmlChar value 27"},
      {"empty", "", "line 1: Document is empty"},
      {"blank", " \r\n", "line 1: Document is empty"},
      {"cut short", rss2.substr(0, rss2.size() / 2), "line "},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11), "line 1: "},
  };
  for (const Case& c : cases) {
    ParsedFeed parsed = parseFeed(c.document, "");
    EXPECT_FALSE(parsed.ok) << c.name;
    EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << c.name << ": " << parsed.error;
    EXPECT_TRUE(parsed.feed.title.empty() && parsed.feed.items.empty()) << c.name;
  }
}

// The causes that made other readers take feeds this one refused or garbled, each as
// the real feeds have it.
TEST(FeedParser, FeedsAsRealSitesServeThem) {
  expectFeed("leading-blank-line.xml", "Blank Line First",
             {{"Read despite the blank lines", "https://blank.example/1", "", dec24 + 10 * hour}});
  expectFeed("bom-blank-line.xml", "BOM Then Blank",
             {{"After a BOM and a blank line", "", "", std::nullopt}});
  expectFeed("html-entities.xml", "Entities\u00a0Daily",
             {{"Caf\u00e9 prices rise\u00a0\u2014 5\u00a0\u20ac now", "https://entities.example/1",
               "Tea & coffee\u2026 \u00a9 the caf\u00e9", std::nullopt}});
  expectFeed("mislabelled-utf8.xml", "Mislabelled Caf\u00e9",
             {{"Z\u00fcrich \u2014 \u00e9t\u00e9 2026", "https://mislabelled.example/1", "",
               std::nullopt}});
  expectFeed("xhtml-wrapped-feed.xml", "Wrapped News",
             {{"Found inside the page", "https://wrapped.example/1", "", std::nullopt}});
  expectFeed("long-title.xml", "Long Titles",
             {{"A title of three hundred characters: the council met again on Tuesday to talk "
               "about the bridge the council met again on Tuesday to talk about the bridge the "
               "council met again on Tuesday to talk about the bridge the council met again on "
               "Tuesday to talk about the bridge the council met again on Tuesd!",
               "https://long.example/1", "Short.", std::nullopt}});
  expectFeed("youtube-media.xml", "Example Channel",
             {{"How the bridge was built", "https://www.youtube.com/watch?v=abc123",
               "Six months of work in ten minutes.", dec24 + 8 * hour},
              {"A title only media gives", "https://www.youtube.com/watch?v=def456",
               "Its description.", dec24 - day + 8 * hour}});
  expectFeed(
      "cyrillic-greek.xml",
      "\u041d\u043e\u0432\u043e\u0441\u0442\u0438 \u0438 "
      "\u0395\u03b9\u03b4\u03ae\u03c3\u03b5\u03b9\u03c2",
      {{"\u041c\u043e\u0441\u043a\u0432\u0430: \u043d\u043e\u0432\u044b\u0439 "
        "\u043c\u043e\u0441\u0442 \u0447\u0435\u0440\u0435\u0437 \u0440\u0435\u043a\u0443",
        "https://cyr.example/1", "", 1702735353},
       {"\u041a\u0438\u0457\u0432 \u0456 \u041b\u044c\u0432\u0456\u0432", "https://cyr.example/2",
        "", std::nullopt},
       {"\u0391\u03b8\u03ae\u03bd\u03b1: \u03bd\u03ad\u03b1 \u03b3\u03ad\u03c6\u03c5\u03c1\u03b1 "
        "\u03c3\u03c4\u03bf \u03bb\u03b9\u03bc\u03ac\u03bd\u03b9",
        "https://gr.example/1", "", std::nullopt},
       {"\u03a9\u03bc\u03ad\u03b3\u03b1 \u03ba\u03b1\u03b9 \u03c0", "https://gr.example/2", "",
        std::nullopt}});
  expectFeed(
      "json-feed.json", "JSON Example",
      {{"A JSON Feed item", "https://json.example/1", "Its HTML content.\n1. first\n2. second",
        dec24 + 9 * hour},
       {"", "https://elsewhere.example/2", "A summary, and no title.", dec24 - day + 8 * hour}});

  // Each item keeps its guid and its full text apart from its summary.
  ParsedFeed podcast = parseFeed(fixture("podcast-shared-link.xml"), "");
  ASSERT_TRUE(podcast.ok) << podcast.error;
  ASSERT_EQ(podcast.feed.items.size(), 3u);
  EXPECT_EQ(podcast.feed.items[0].guid, "pod-ep-3");
  EXPECT_EQ(podcast.feed.items[2].link, "https://pod.example/");
  ParsedFeed json = parseFeed(fixture("json-feed.json"), "");
  ASSERT_TRUE(json.ok) << json.error;
  EXPECT_EQ(json.feed.items[1].guid, "2");
  EXPECT_EQ(plainText(json.feed.items[1].content), "The full text.");
  ParsedFeed rss = parseFeed(fixture("rss2.xml"), "");
  ASSERT_TRUE(rss.ok) << rss.error;
  EXPECT_EQ(rss.feed.items[0].guid, "bridge-2026");
  EXPECT_TRUE(rss.feed.items[1].content.html);
  EXPECT_EQ(plainText(rss.feed.items[1].content), "The full story, far longer.");
}

TEST(FeedParser, JsonFeedsThatFail) {
  struct Case {
    std::string document, error;
  } cases[] = {
      {"{\"version\": \"https://jsonfeed.org/version/1.1\", \"items\": [", "line 1, column "},
      {"{\"title\": \"No version\", \"items\": []}",
       "not a JSON Feed (no \"version\" of jsonfeed.org)"},
      {"{\"version\": \"https://jsonfeed.org/version/1\", \"items\": {}}",
       "not a JSON Feed (its \"items\" is not a list)"},
      {"{\"version\": \"https://jsonfeed.org/version/1\", \"title\": \"\xff\"}", "line 1, column "},
      {"{\"version\": \"https://jsonfeed.org/version/1\", \"x\": " + std::string(100, '[') +
           std::string(100, ']') + "}",
       "not a usable JSON Feed: nested deeper than 64 levels"},
      {"{\"version\": \"https://jsonfeed.org/version/1\", \"items\": [{\"title\": \"x\", "
       "\"content_html\": \"<p" +
           [] {
             std::string attributes;
             for (int i = 0; i < 257; ++i) attributes += " a" + std::to_string(i);
             return attributes;
           }() +
           ">\"}]}",
       "a summary's HTML: an element has more than 256 attributes"},
  };
  for (const Case& c : cases) {
    ParsedFeed parsed = parseFeed(c.document, "");
    EXPECT_FALSE(parsed.ok) << c.document;
    EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << parsed.error;
    EXPECT_EQ(parsed.error.find('\n'), std::string::npos);
  }
}

// The shapes whose cost grows faster than their size: refused, or read only in part,
// each well within a time far below what they cost unbounded (minutes) and far above
// what a feed of their size costs (milliseconds).
TEST(FeedParser, CostlyShapesAreRefusedOrCutQuickly) {
  auto attributes = [](int count, const char* form) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      char one[32];
      std::snprintf(one, sizeof one, form, i);
      text += one;
    }
    return text;
  };
  auto rss = [](const std::string& item) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>"
           "<title>T</title>" +
           item + "</channel></rss>";
  };
  std::string utf16;
  for (char c : rss("<item" + attributes(100000, " a%d='1'") + "><title>x</title></item>")) {
    utf16 += c;
    utf16 += '\0';
  }
  utf16.replace(utf16.find("U\0T\0F\0-\0\x38\0"), 10, std::string("U\0T\0F\0-\0\x31\0\x36\0", 12));
  struct Case {
    std::string name, document, error;
  } cases[] = {
      {"100,000 attributes on an item",
       rss("<item" + attributes(100000, " a%d=\"1\"") + "><title>x</title></item>"),
       "an element has more than 256 attributes, more than any feed needs"},
      {"257 attributes", rss("<item" + attributes(257, " a%d=\"1\"") + "><title>x</title></item>"),
       "an element has more than 256 attributes"},
      {"100,000 attributes in a summary's escaped HTML",
       rss("<item><title>x</title><description>&lt;p" + attributes(100000, " a%d") +
           "&gt;text</description></item>"),
       "a summary's HTML: an element has more than 256 attributes"},
      {"the same in CDATA",
       rss("<item><title>x</title><description><![CDATA[<p" + attributes(100000, " a%d=1") +
           ">text]]></description></item>"),
       "a summary's HTML: an element has more than 256 attributes"},
      {"257 attributes as short as they come, in a summary's HTML",
       rss("<item><title>x</title><description><![CDATA[<p" + attributes(257, " a") +
           ">]]></description></item>"),
       "a summary's HTML: an element has more than 256 attributes"},
      {"entities in attribute values",
       "<!DOCTYPE rss [<!ENTITY a \"" + std::string(10000, 'x') + "\">]><rss a=\"" +
           attributes(100000, "&a;") + "\"/>",
       "its DTD declares entities or attribute defaults"},
      {"entities behind a \"<?\" in the DOCTYPE's and a notation's literals",
       "<!DOCTYPE rss SYSTEM \"<?\" [<!NOTATION n SYSTEM '<!--'><!ENTITY a \"" +
           std::string(10000, 'x') + "\">]><rss a=\"" + attributes(100000, "&a;") +
           "\"/><?x ?><!-- -->",
       "its DTD declares entities or attribute defaults"},
      {"attribute defaults",
       "<!DOCTYPE rss [<!ATTLIST item" + attributes(100000, " a%d CDATA 'x'") +
           ">]><rss><channel><item/></channel></rss>",
       "its DTD declares entities or attribute defaults"},
      {"100,000 attributes in UTF-16", utf16, "an element has more than 256 attributes"},
      {"UTF-7, where markup can hide",
       "<?xml version=\"1.0\" encoding=\"UTF-7\"?><rss+ADw-item" + attributes(1000, " a%d='1'") +
           "/>",
       "it is written in UTF-7, which zaqnews does not read"},
      {"an encoding name with controls after a NUL",
       std::string("<?xml version=\"1.0\" encoding=\"UTF-7") + '\0' + "\nx\"?><rss/>",
       "it is written in UTF-7??x, which zaqnews does not read"},
  };
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    ParsedFeed parsed = parseFeed(c.document, "");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(parsed.ok) << c.name;
    EXPECT_EQ(parsed.error.substr(0, c.error.size()), c.error) << c.name << ": " << parsed.error;
    EXPECT_LT(seconds, 5.0) << c.name;
  }

  // As many attributes as the limit, and a summary of 1 MiB, are read; the summary's
  // first 64 KiB of it.
  ParsedFeed full =
      parseFeed(rss("<item" + attributes(256, " a%d=\"1\"") + "><title>x</title><description>" +
                    attributes(100000, "&lt;b&gt;word%d&lt;/b&gt; ") + "</description></item>"),
                "");
  ASSERT_TRUE(full.ok) << full.error;
  ASSERT_EQ(full.feed.items.size(), 1u);
  std::string summary = summaryText(full.feed.items[0]);
  EXPECT_LE(summary.size(), 64u * 1024);
  EXPECT_GT(summary.size(), 20u * 1024);
  EXPECT_EQ(summary.substr(0, 18), "word0 word1 word2 ");
}

// A parse still under way at its deadline stops there and says so.
TEST(FeedParser, AParseEndsAtItsDeadline) {
  std::string document = fixture("rss2.xml");
  ParsedFeed late = parseFeed(document, "", std::chrono::steady_clock::now());
  EXPECT_FALSE(late.ok);
  EXPECT_TRUE(late.outOfTime);
  EXPECT_TRUE(late.feed.items.empty());
  ParsedFeed inTime =
      parseFeed(document, "", std::chrono::steady_clock::now() + std::chrono::seconds(30));
  EXPECT_TRUE(inTime.ok) << inTime.error;
  EXPECT_FALSE(inTime.outOfTime);
}

}  // namespace
}  // namespace zaq

namespace zaq {
namespace {

// A feed of very many small items keeps its newest few hundred, not all of them, and
// no item that has nothing to show.
TEST(FeedParser, AVeryLongFeedKeepsItsNewestItems) {
  std::string document = "<rss version=\"2.0\"><channel><title>Many</title>";
  const int count = 5000;
  for (int i = 0; i < count; ++i) {
    // Oldest first, one minute apart, as some feeds list them; every tenth item empty.
    if (i % 10 == 9) {
      document += "<item/>";
      continue;
    }
    char date[40];
    std::snprintf(date, sizeof date, "%02d Dec 2026 %02d:%02d:00 GMT", 1 + i / 1440, i / 60 % 24,
                  i % 60);
    document +=
        "<item><title>n" + std::to_string(i) + "</title><pubDate>" + date + "</pubDate></item>";
  }
  document += "</channel></rss>";
  ParsedFeed parsed = parseFeed(document, "");
  ASSERT_TRUE(parsed.ok) << parsed.error;
  EXPECT_LT(parsed.feed.items.size(), 1000u);
  EXPECT_GE(parsed.feed.items.size(), 500u);
  bool newestKept = false, oldestKept = false;
  for (const FeedItem& item : parsed.feed.items) {
    EXPECT_FALSE(item.title.empty());
    newestKept |= item.title == "n4998";
    oldestKept |= item.title == "n0";
  }
  EXPECT_TRUE(newestKept);
  EXPECT_FALSE(oldestKept);
}

}  // namespace
}  // namespace zaq
