// HTML to text: libxml2's HTML parser builds the tree (recovering from any markup, with
// the network off and the document's own encoding hints ignored: the text is UTF-8),
// and one walk without recursion, so that deep nesting costs no stack, gathers the text
// into paragraphs.
#include "news/html_text.h"

#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

#include "news/markup_limits.h"

namespace zaq {

namespace {

// Paragraphs as they are gathered: blanks held back until a visible character follows,
// and a list item's "- " or "3. " until its first word.
struct Paragraphs {
  // Finished paragraphs, joined by '\n' with none at either end; the one still being gathered
  // stays in `paragraph` until breakParagraph moves it here.
  std::string text;
  std::string paragraph;
  bool blankPending = false;
  std::string bulletPending;

  // Works byte by byte and keeps its state between calls, so text split over several nodes joins
  // as it was written: "wo" then "rld" gives "world", "a " then "b" gives "a b". With
  // keepLineBreaks a '\n' ends the paragraph instead of counting as a blank.
  void add(std::string_view chunk, bool keepLineBreaks) {
    for (std::size_t at = 0; at < chunk.size(); ++at) {
      auto byte = static_cast<unsigned char>(chunk[at]);
      if (byte == '\n' && keepLineBreaks) {
        breakParagraph();
      } else if (byte <= ' ' || byte == 0x7F) {
        blankPending = true;
      } else if (byte == 0xC2 && at + 1 < chunk.size() &&
                 static_cast<unsigned char>(chunk[at + 1]) == 0xA0) {
        blankPending = true;  // a no-break space
        // Steps over the second byte of the pair, which would otherwise be added as a visible byte
        // and leave broken UTF-8.
        ++at;
      } else {
        // A bullet already ends in a space, so a blank held back before the first word is dropped
        // rather than doubled.
        if (!bulletPending.empty())
          paragraph += bulletPending;
        else if (blankPending && !paragraph.empty())
          paragraph += ' ';
        bulletPending.clear();
        blankPending = false;
        paragraph += static_cast<char>(byte);
      }
    }
  }
  // An empty paragraph adds nothing, so the repeated breaks of nested blocks make no empty lines.
  // A pending bullet is kept: in <li><p>word the break at <p> must not lose the "- ".
  void breakParagraph() {
    if (!paragraph.empty()) {
      if (!text.empty()) text += '\n';
      text += paragraph;
      paragraph.clear();
    }
    blankPending = false;
  }
};

// What an element does to the text around it. Skip and Image are the roles whose children are
// never visited.
enum class Role { Inline, Block, Skip, ListItem, Cell, LineBreak, Preformatted, List, Image };

// Compares without regard to case, and an element not in the table is Inline: its text is kept and
// runs on with its neighbours'.
Role roleOf(const xmlNode* element) {
  struct Named {
    const char* name;
    Role role;
  };
  static constexpr Named named[] = {
      {"p", Role::Block},          {"div", Role::Block},        {"h1", Role::Block},
      {"h2", Role::Block},         {"h3", Role::Block},         {"h4", Role::Block},
      {"h5", Role::Block},         {"h6", Role::Block},         {"ul", Role::List},
      {"ol", Role::List},          {"dl", Role::Block},         {"dt", Role::Block},
      {"dd", Role::Block},         {"blockquote", Role::Block}, {"table", Role::Block},
      {"tr", Role::Block},         {"section", Role::Block},    {"article", Role::Block},
      {"header", Role::Block},     {"footer", Role::Block},     {"figure", Role::Block},
      {"figcaption", Role::Block}, {"hr", Role::Block},         {"address", Role::Block},
      {"nav", Role::Block},        {"aside", Role::Block},      {"main", Role::Block},
      {"form", Role::Block},       {"fieldset", Role::Block},   {"details", Role::Block},
      {"summary", Role::Block},    {"caption", Role::Block},    {"center", Role::Block},
      {"body", Role::Block},       {"li", Role::ListItem},      {"td", Role::Cell},
      {"th", Role::Cell},          {"br", Role::LineBreak},     {"pre", Role::Preformatted},
      {"script", Role::Skip},      {"style", Role::Skip},       {"head", Role::Skip},
      {"noscript", Role::Skip},    {"template", Role::Skip},    {"iframe", Role::Skip},
      {"object", Role::Skip},      {"svg", Role::Skip},         {"math", Role::Skip},
      {"select", Role::Skip},      {"textarea", Role::Skip},    {"img", Role::Image},
      {"title", Role::Skip},       {"meta", Role::Skip},        {"link", Role::Skip},
      {"base", Role::Skip},
  };
  for (const Named& entry : named)
    if (xmlStrcasecmp(element->name, reinterpret_cast<const xmlChar*>(entry.name)) == 0)
      return entry.role;
  return Role::Inline;
}

std::string attributeOf(const xmlNode* element, const char* name) {
  // xmlGetProp returns an allocated copy that the caller must free, or null when the attribute is
  // absent, which reads here as an empty string.
  std::unique_ptr<xmlChar, decltype(xmlFree)> value(
      xmlGetProp(element, reinterpret_cast<const xmlChar*>(name)), xmlFree);
  return value ? reinterpret_cast<const char*>(value.get()) : "";
}

struct Walk {
  Paragraphs paragraphs;
  // A count rather than a flag, so that the end of an inner <pre> does not end the outer one.
  int preformattedDepth = 0;
  // The lists the walk is in: the number of an ordered list's next item, 0 in a
  // bulleted one.
  std::vector<long> lists;

  // Whether to go into the node's children.
  bool enter(const xmlNode* node) {
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        // Only line breaks are special inside <pre>; runs of spaces and indentation still shrink
        // to one blank or none.
        if (node->content != nullptr)
          paragraphs.add(reinterpret_cast<const char*>(node->content), preformattedDepth > 0);
        return false;
      case XML_ENTITY_REF_NODE:
        paragraphs.add(htmlEntityCharacter(node->name), false);
        return false;
      case XML_ELEMENT_NODE:
        break;
      default:
        return false;  // comments, processing instructions, the DTD
    }
    switch (roleOf(node)) {
      case Role::Skip:
        return false;
      case Role::Block:
        paragraphs.breakParagraph();
        break;
      case Role::ListItem:
        paragraphs.breakParagraph();
        // The number moves on with each item: a list starting at 3 gives "3. ", then "4. ". An
        // item outside any list gets "- ".
        if (!lists.empty() && lists.back() > 0)
          paragraphs.bulletPending = std::to_string(lists.back()++) + ". ";
        else
          paragraphs.bulletPending = "- ";
        break;
      case Role::List: {
        paragraphs.breakParagraph();
        long start = 0;
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>("ol")) == 0) {
          // strtol gives 0 for a missing or unreadable start, which becomes 1 here. An ordered
          // list must stay above 0, since 0 marks a bulleted one.
          start = std::strtol(attributeOf(node, "start").c_str(), nullptr, 10);
          if (start < 1 || start > 1000000) start = 1;
        }
        lists.push_back(start);
        break;
      }
      case Role::Image:
        // The spaces outside the brackets go through add as held-back blanks, so they never
        // double: a<img alt="cat">b gives "a [cat] b". Without alt text the image leaves no trace.
        if (std::string alt = attributeOf(node, "alt"); !alt.empty()) {
          paragraphs.add(" [", false);
          paragraphs.add(alt, false);
          paragraphs.add("] ", false);
        }
        return false;
      case Role::Cell:
        // Keeps neighbouring cells apart on their row's line: <td>a</td><td>b</td> gives "a b".
        paragraphs.blankPending = true;
        break;
      case Role::LineBreak:
        paragraphs.breakParagraph();
        break;
      case Role::Preformatted:
        paragraphs.breakParagraph();
        ++preformattedDepth;
        break;
      case Role::Inline:
        break;
    }
    return true;
  }

  // Undoes what enter did, and must stay its mirror: the walk calls it for every node it finishes,
  // even one whose children were skipped or absent, so list and <pre> nesting stay balanced.
  void leave(const xmlNode* node) {
    if (node->type != XML_ELEMENT_NODE) return;
    switch (roleOf(node)) {
      case Role::Block:
        paragraphs.breakParagraph();
        break;
      case Role::ListItem:
        paragraphs.breakParagraph();
        // Left pending, its bullet would be put before whatever text follows the item.
        paragraphs.bulletPending.clear();  // an empty item
        break;
      case Role::List:
        paragraphs.breakParagraph();
        // Uncovers the enclosing list's number, so its next item carries on the count.
        if (!lists.empty()) lists.pop_back();
        break;
      case Role::Preformatted:
        paragraphs.breakParagraph();
        --preformattedDepth;
        break;
      case Role::Cell:
        paragraphs.blankPending = true;
        break;
      case Role::Inline:
      case Role::Skip:
      case Role::LineBreak:
      case Role::Image:
        break;
    }
  }
};

}  // namespace

std::string htmlEntityCharacter(const xmlChar* name) {
  const htmlEntityDesc* entity = htmlEntityLookup(name);
  if (entity == nullptr) return {};
  // The bytes are written without a terminating zero, so the string is built from the returned
  // length.
  xmlChar bytes[8];
  int length = xmlCopyCharMultiByte(bytes, static_cast<int>(entity->value));
  return std::string(reinterpret_cast<const char*>(bytes),
                     static_cast<std::size_t>(std::max(length, 0)));
}

std::string markupToText(const xmlNode* first) {
  Walk walk;
  // The walk may start inside a larger tree; reaching this parent again means the last sibling is
  // done, and it must not climb further.
  const xmlNode* top = first != nullptr ? first->parent : nullptr;
  const xmlNode* node = first;
  // Checked between nodes, not within one, so a long text node is added whole and the result can
  // exceed the limit.
  while (node != nullptr &&
         walk.paragraphs.text.size() + walk.paragraphs.paragraph.size() < longestSummary) {
    if (walk.enter(node) && node->children != nullptr) {
      node = node->children;
      continue;
    }
    walk.leave(node);
    // After a last child, climbs until an ancestor has a next sibling, leaving each ancestor on
    // the way so that its paragraph or list is closed before the following text.
    while (node != nullptr && node->next == nullptr) {
      node = node->parent;
      if (node == top || node == nullptr) {
        node = nullptr;
        break;
      }
      walk.leave(node);
    }
    if (node != nullptr) node = node->next;
  }
  walk.paragraphs.bulletPending.clear();
  // Keeps the text gathered so far when the limit stopped the walk in mid-paragraph.
  walk.paragraphs.breakParagraph();
  return std::move(walk.paragraphs.text);
}

std::string plainParagraphs(std::string_view text) {
  // The cast matters where char is signed: the bytes of a UTF-8 character would be negative and
  // count as blanks.
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; };
  // Words parted by single spaces, as most titles are, are their own paragraph.
  bool asItIs = text.empty() || (!isBlank(text.front()) && !isBlank(text.back()));
  // The ends are checked already; inside, only a single plain space may part words, so "a  b" or a
  // tab takes the slower way below.
  for (std::size_t at = 1; asItIs && at < text.size(); ++at)
    asItIs = !isBlank(text[at]) || (text[at] == ' ' && !isBlank(text[at - 1]));
  if (asItIs) return std::string(text);
  std::string paragraphs;
  paragraphs.reserve(text.size());  // never longer than the text
  bool blank = false;
  // Counts '\n' alone, so "\r\n" is one break: "a\r\n\r\nb" has two and gives two paragraphs,
  // while "a\nb" gives "a b".
  std::size_t lineBreaks = 0;
  for (std::size_t at = 0; at < text.size();) {
    if (isBlank(text[at])) {
      if (text[at] == '\n') ++lineBreaks;
      blank = true;
      ++at;
      continue;
    }
    // A run of visible bytes, after a blank (a line break between paragraphs, two
    // line breaks or more; else one space) unless it starts the text.
    std::size_t end = at;
    while (end < text.size() && !isBlank(text[end])) ++end;
    if (blank && !paragraphs.empty()) paragraphs += lineBreaks >= 2 ? '\n' : ' ';
    paragraphs.append(text, at, end - at);
    blank = false;
    lineBreaks = 0;
    at = end;
  }
  return paragraphs;
}

std::string htmlToText(std::string_view html) {
  html = summaryPart(html);
  if (html.empty()) return {};
  // Runs before the parser, so markup over the limits throws before any tree is built.
  if (std::string problem = htmlMarkupProblem(html); !problem.empty())
    throw MarkupLimitExceeded("a summary's HTML: " + problem);
  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                         HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC | HTML_PARSE_NODEFDTD),
      xmlFreeDoc);
  if (document == nullptr) return {};
  // The <html> element has no entry in roleOf's table, so it is Inline and the walk goes through
  // it to the body.
  return markupToText(document->children);
}

}  // namespace zaq
