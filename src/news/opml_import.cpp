// The OPML document is read whole by libxml2 (a reader's export is small), with the
// network, DTDs and entity substitution off and libxml2's size limits on. A category
// is matched to a bulletin by its words: the table below lists the words of each
// bulletin's subject, the general ones (news, headlines) last, so that "Tech News" goes
// to TECHNOL.ZAQ.
#include "news/opml_import.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

#include "news/feed_address.h"
#include "text/ascii_case.h"
#include "text/blanks.h"
#include "text/control_characters.h"

namespace zaq {

namespace {

// One row of the matching table. The words are compared whole with what bulletinFor cuts from a
// category, so each must be a single word of lower-case ASCII letters and digits; one with a
// blank, a hyphen or a capital would never match.
struct Subject {
  const char* bulletin;
  std::vector<const char*> words;
};

// The order of the rows decides: bulletinFor takes the first row that has any word of the
// category. "Business Technology" goes to TECHNOL.ZAQ because that row stands before BANKING.ZAQ,
// so a row moved or inserted changes where categories with words of several subjects go.
const std::vector<Subject>& subjects() {
  static const std::vector<Subject> table = {
      {"LEGAL.ZAQ", {"legal", "law", "laws", "court", "courts"}},
      {"ISSUES.ZAQ", {"issues", "politics", "political", "opinion", "government"}},
      {"ENERGY.ZAQ", {"energy", "environment", "climate", "oil", "power"}},
      {"HEALTH.ZAQ", {"health", "medicine", "medical", "fitness"}},
      {"INSURE.ZAQ", {"insurance", "insure"}},
      {"INTERNTL.ZAQ", {"international", "foreign", "global", "interntl"}},
      {"PERSONAL.ZAQ", {"personal", "lifestyle", "life", "family", "home"}},
      {"REALTORS.ZAQ", {"realtors", "realty", "property", "housing", "estate"}},
      {"SPORTS.ZAQ", {"sport", "sports", "football", "soccer", "baseball", "cricket"}},
      {"TECHNOL.ZAQ",
       {"tech", "technology", "technol", "science", "computing", "computers", "programming",
        "software", "linux", "it", "dev"}},
      {"TRAVEL.ZAQ", {"travel", "travels", "trips", "holidays"}},
      {"TELECOM.ZAQ", {"telecom", "telecoms", "telecommunications", "mobile", "networks"}},
      {"TRENDS.ZAQ", {"trends", "culture", "entertainment", "arts", "fashion", "music"}},
      {"BANKING.ZAQ",
       {"banking", "bank", "banks", "finance", "business", "economy", "markets", "money"}},
      {"WEATHER.ZAQ", {"weather", "forecast", "forecasts"}},
      {"BONUS.ZAQ", {"bonus", "fun", "humor", "humour", "comics", "misc"}},
      {"ADVERTIS.ZAQ", {"advertising", "advertis", "marketing", "ads"}},
      {"HEADLINE.ZAQ", {"headline", "headlines", "top", "breaking", "front"}},
      {"NEWS.ZAQ", {"news", "world", "national", "local", "daily"}},
  };
  return table;
}

// The bulletin a category's words name; empty when none does.
std::string bulletinFor(const std::string& category) {
  std::set<std::string> words;
  std::string word;
  // The blank added at the end closes the last word, which would otherwise never reach the set.
  // Bytes outside ASCII separate words just as punctuation does.
  for (char c : lowerAscii(category) + " ") {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      word += c;
    } else if (!word.empty()) {
      words.insert(word);
      word.clear();
    }
  }
  for (const Subject& subject : subjects())
    for (const char* name : subject.words)
      if (words.contains(name)) return subject.bulletin;
  return {};
}

// A missing attribute and a blank one both come back empty, so callers test only for empty.
// xmlGetProp returns a copy that the caller owns, hence the release through xmlFree.
std::string attribute(const xmlNode* node, const char* name) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> value(
      xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)), xmlFree);
  return value ? withoutWhiteSpaceAround(reinterpret_cast<const char*>(value.get())) : "";
}

bool isOutline(const xmlNode* node) {
  // The type comes first because the children of an element also include the text and comments
  // between its tags.
  return node->type == XML_ELEMENT_NODE &&
         xmlStrEqual(node->name, reinterpret_cast<const xmlChar*>("outline"));
}

// NEWS.DEF takes blanks between its words, so a blank or a control character inside an
// address is escaped, C1 ones (UTF-8 194 128..159, the only form libxml2 gives them) too.
std::string addressWord(const std::string& address) {
  std::string word;
  bool c1 = false;  // the byte is the second of a C1 control
  for (std::size_t i = 0; i < address.size(); ++i) {
    auto byte = static_cast<unsigned char>(address[i]);
    // Past the last byte this is 0, which is outside 80..9F, so a C2 at the very end is not taken
    // for the start of a C1 control.
    auto next = i + 1 < address.size() ? static_cast<unsigned char>(address[i + 1]) : 0;
    bool c1Start = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
    if (byte > ' ' && byte != 0x7F && !c1Start && !c1) {
      word += address[i];
      continue;
    }
    // Carries over to the next byte, so that both halves are escaped: C2 85 becomes "%C2%85".
    // Other UTF-8 sequences pass unchanged, and a blank becomes "%20".
    c1 = c1Start;
    char escaped[4];
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    word += escaped;
  }
  return word;
}

struct Import {
  std::string lines;
  std::set<std::pair<std::string, std::string>> written;  // bulletin and address
  // Outlines with an xmlUrl, including those left out as invalid or dropped as repeats.
  std::size_t feeds = 0;

  // The enclosing folder wins over the outline's own category attribute, which counts only where
  // no named folder holds the feed.
  void feed(const xmlNode* outline, const std::string& folder) {
    std::string address = addressWord(attribute(outline, "xmlUrl"));
    std::string title = attribute(outline, "title");
    if (title.empty()) title = attribute(outline, "text");
    std::string category = folder.empty() ? attribute(outline, "category") : folder;
    ++feeds;
    // This text goes into a comment line of NEWS.DEF. A line break kept from the title or category
    // would end the comment and let the rest stand as a line of its own.
    std::string about = controlsAsQuestionMarks(title.empty() ? address : title) +
                        (category.empty() ? "" : " (" + controlsAsQuestionMarks(category) + ")");
    FeedAddress where = parseFeedAddress(address);
    if (where.kind == FeedAddress::Kind::Invalid) {
      lines += "# " + about + ": left out, the address \"" +
               controlsAsQuestionMarks(shownAddress(address)) + "\" " +
               controlsAsQuestionMarks(where.error) + "\n";
      return;
    }
    std::string bulletin = bulletinFor(category);
    // The same address under two subjects is written twice, once for each bulletin. Feeds that
    // match no bulletin share the empty name, so such an address is listed once, under the first
    // category met.
    if (!written.insert({bulletin, address}).second) return;  // in two folders of one subject
    if (bulletin.empty()) {
      // The address gets a comment line of its own, so that putting a bulletin name before it and
      // removing the "# " makes a complete line.
      lines += "# " + about + ": no bulletin matches" +
               (category.empty() ? std::string(" (no category)") : "") +
               "; begin the line with one and remove the \"# \"\n# " + address + "\n";
      return;
    }
    lines += "# " + about + "\n" + bulletin + "  " + address + "\n";
  }

  // Outlines inside outlines: a folder's title is the category of what it holds. Walked
  // without recursion, so that deep nesting costs no stack.
  void walk(const xmlNode* body) {
    // The next sibling to visit at one depth, and the joined titles of the folders around it.
    struct Level {
      const xmlNode* node;
      std::string folder;
    };
    std::vector<Level> stack{{body->children, ""}};
    while (!stack.empty()) {
      Level& level = stack.back();
      const xmlNode* node = level.node;
      if (node == nullptr) {
        stack.pop_back();
        continue;
      }
      // Moved on before anything is pushed: push_back may reallocate the stack and leave `level`
      // dangling. The walk later resumes here, after the folder's contents, which keeps the
      // document's order.
      level.node = node->next;
      if (!isOutline(node)) continue;
      // An outline with an address is a feed even if it holds others; its children are not
      // visited.
      if (!attribute(node, "xmlUrl").empty()) {
        feed(node, level.folder);
        continue;
      }
      std::string name = attribute(node, "title");
      if (name.empty()) name = attribute(node, "text");
      // Titles join from the outside in: "Tech" inside "News" gives "News / Tech", whose words can
      // all name a bulletin. An untitled folder passes on its parent's path without a stray " / ".
      std::string folder =
          level.folder.empty() || name.empty() ? level.folder + name : level.folder + " / " + name;
      stack.push_back({node->children, folder});
    }
  }
};

void ignoreGenericError(void*, const char*, ...) {}

}  // namespace

OpmlImport importOpml(std::string_view document) {
  OpmlImport result;
  // xmlReadMemory takes the size as an int, so a larger document would be cut or turned negative
  // by the cast below.
  if (document.size() > static_cast<std::size_t>(INT_MAX)) {
    result.error = "too large to read";
    return result;
  }
  // The handler is libxml2's own setting, not this call's, so it is kept here and put back right
  // after the parse, before any return.
  xmlGenericErrorFunc genericError = xmlGenericError;
  void* genericErrorContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
  // Clears an error left by earlier libxml2 use, so that the one read after a failed parse belongs
  // to this document.
  xmlResetLastError();
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeDoc);
  xmlSetGenericErrorFunc(genericErrorContext, genericError);
  if (!doc) {
    const xmlError* error = xmlGetLastError();
    std::string message = error && error->message ? error->message : "not well-formed XML";
    // libxml2 ends its messages with a line break; as blanks, such breaks are trimmed at the end
    // and the error stays on one line.
    for (char& c : message)
      if (c == '\n' || c == '\r') c = ' ';
    result.error =
        "line " + std::to_string(error ? error->line : 1) + ": " + withoutWhiteSpaceAround(message);
    return result;
  }
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr || !xmlStrEqual(root->name, reinterpret_cast<const xmlChar*>("opml"))) {
    result.error =
        "not an OPML file (root element <" +
        (root ? controlsAsQuestionMarks(reinterpret_cast<const char*>(root->name)) : "") + ">)";
    return result;
  }
  Import import;
  // One Import serves every body element, so repeats are also found across them.
  for (const xmlNode* child = root->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE &&
        xmlStrEqual(child->name, reinterpret_cast<const xmlChar*>("body")))
      import.walk(child);
  // Tests for outlines with an address, not for usable lines: a file whose addresses are all
  // invalid still succeeds, with each one explained in a comment.
  if (import.feeds == 0) {
    result.error = "names no feed (no outline has an xmlUrl)";
    return result;
  }
  result.ok = true;
  result.lines = "# NEWS.DEF lines for the " + std::to_string(import.feeds) +
                 " feeds of an OPML file (zaqnews --import-opml):\n"
                 "# check them, add them to NEWS.DEF, and place those left as comments.\n" +
                 import.lines;
  return result;
}

}  // namespace zaq
