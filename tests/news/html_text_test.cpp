// HTML to plain text: what is kept, what is dropped, where lines break.
#include "news/html_text.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <memory>
#include <string>

namespace zaq {
namespace {

TEST(HtmlText, TagsDroppedEntitiesDecodedBlocksBreakLines) {
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      {"plain words", "plain words"},
      {"<b>Bold</b> and <a href=\"x\">linked</a>", "Bold and linked"},
      {"caf&eacute; &amp; cr&#232;me &#x2014; &lt;tag&gt; &nbsp;end", "café & crème — <tag> end"},
      {"<p>One</p><p>Two</p>", "One\nTwo"},
      {"line one<br>line two<br/><br />line three", "line one\nline two\nline three"},
      {"<h2>Heading</h2>Body <div>block</div>tail", "Heading\nBody\nblock\ntail"},
      {"<ul><li>first</li><li><p>second</p></li><li></li></ul>after", "- first\n- second\nafter"},
      {"<table><tr><td>a</td><td>b</td></tr><tr><th>c</th></tr></table>", "a b\nc"},
      {"  lots   of\n\t white \r\n space  ", "lots of white space"},
      {"<p>  </p><p>&nbsp;</p><p>kept</p><br><br>", "kept"},
      {"<pre>code  line 1\ncode line 2</pre>", "code line 1\ncode line 2"},
      {"<ol><li>one</li><li>two<ul><li>inner</li></ul></li><li>three</li></ol>",
       "1. one\n2. two\n- inner\n3. three"},
      {"<ol start=\"7\"><li>seventh</li></ol><ol start=\"x\"><li>first</li></ol>",
       "7. seventh\n1. first"},
      {"See <img src=\"m.png\" alt=\"a map of the bridge\"> here<img src=\"spacer.gif\">.",
       "See [a map of the bridge] here."},
      {"a<script>alert('x')</script>b<style>p{color:red}</style>c<!-- hidden -->d", "abcd"},
      {"<noscript>enable it</noscript><template>t</template>shown", "shown"},
      {"<html><head><title>Page</title></head><body><p>Body</p></body></html>", "Body"},
      {"<p>Body</p><title>Not shown</title><meta name=a content=b><link rel=x>end", "Body\nend"},
      {"unclosed <b>bold <i>italic", "unclosed bold italic"},
      {"x < y and a&b", "x < y and a&b"},
      {"esc\x1b[31m red\x07", "esc[31m red"},
      {"<meta charset=\"iso-8859-1\">na\xC3\xAFve", "naïve"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(htmlToText(c.html), c.text) << c.html;
}

// Nesting as deep as libxml2 allows keeps its text; deeper nesting is cut by the parser
// and must neither crash nor recurse.
TEST(HtmlText, DeepNestingAndLargeInputsFinish) {
  auto nested = [](int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i) html += i % 2 ? "<span>" : "<div>";
    return html + "bottom";
  };
  EXPECT_EQ(htmlToText(nested(250)), "bottom");
  EXPECT_LE(htmlToText(nested(200000)).size(), std::string("bottom").size());
  // Of a large input, the first 64 KiB are read.
  std::string many;
  for (int i = 0; i < 20000; ++i) many += "<p>word</p>";
  std::string read = htmlToText(many);
  EXPECT_EQ(read, htmlToText(many.substr(0, 64 * 1024)));
  EXPECT_EQ(read.size(), 65536 / 11 * 5 + 4);
}

TEST(HtmlText, XhtmlNodesReadTheSameWhateverTheirPrefix) {
  const char document[] =
      "<content xmlns:h='http://www.w3.org/1999/xhtml'><h:div><h:p>One &amp; <h:b>two</h:b></h:p>"
      "<h:ul><h:li>item</h:li></h:ul><h:script>no</h:script>tail<![CDATA[ <raw> ]]></h:div>"
      "</content>";
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> parsed(
      xmlReadMemory(document, sizeof document - 1, nullptr, nullptr, XML_PARSE_NONET), xmlFreeDoc);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(markupToText(xmlDocGetRootElement(parsed.get())->children),
            "One & two\n- item\ntail <raw>");
}

}  // namespace
}  // namespace zaq
