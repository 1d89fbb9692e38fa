// The feed parser: a document past the limits of markup_limits.h (an entity declared in
// its DTD among them) is refused before libxml2 reads it; libxml2's push parser then
// takes it with the network off, no DTD loaded, and an entity loader that refuses every
// external entity, so that nothing outside the document is ever read, and the deadline
// is checked at every start tag. Each item is read from its
// own small tree by namespace URI and local name: RSS 0.9x/2.0 in the root's namespace
// (none, as a rule), RSS 1.0 and 0.90 in theirs, Atom 1.0 and 0.3 in theirs, the modules
// (content, Dublin Core, Atom inside RSS) in theirs, whatever the prefixes.
#include "news/feed_parser.h"

#include <libxml/HTMLparser.h>
#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "news/feed_dates.h"
#include "news/html_text.h"
#include "news/json_feed.h"
#include "news/markup_limits.h"
#include "text/ascii_case.h"
#include "text/blanks.h"
#include "text/utf8.h"

namespace zaq {

namespace {

constexpr const char* atomNamespace = "http://www.w3.org/2005/Atom";
constexpr const char* atom03Namespace = "http://purl.org/atom/ns#";
constexpr const char* rdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr const char* rss10Namespace = "http://purl.org/rss/1.0/";
constexpr const char* rss090Namespace = "http://my.netscape.com/rdf/simple/0.9/";
constexpr const char* contentNamespace = "http://purl.org/rss/1.0/modules/content/";
constexpr const char* dublinCoreNamespace = "http://purl.org/dc/elements/1.1/";
constexpr const char* dublinCoreTermsNamespace = "http://purl.org/dc/terms/";
constexpr const char* mediaNamespace = "http://search.yahoo.com/mrss/";

const xmlChar* xml(const char* text) { return reinterpret_cast<const xmlChar*>(text); }
std::string_view view(const xmlChar* text) {
  return text == nullptr ? std::string_view{} : reinterpret_cast<const char*>(text);
}

// An element of that local name in that namespace (`ns` null: in none).
bool isElement(const xmlNode* node, const xmlChar* ns, const char* name) {
  // The first letters compared at once: most names looked at are another's.
  if (node->type != XML_ELEMENT_NODE || node->name == nullptr ||
      node->name[0] != static_cast<xmlChar>(name[0]) ||
      std::strcmp(reinterpret_cast<const char*>(node->name), name) != 0)
    return false;
  if (ns == nullptr) return node->ns == nullptr || node->ns->href == nullptr;
  return node->ns != nullptr && xmlStrEqual(node->ns->href, ns);
}

const xmlNode* firstChild(const xmlNode* parent, const xmlChar* ns, const char* name) {
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next)
    if (isElement(child, ns, name)) return child;
  return nullptr;
}

std::string attribute(const xmlNode* node, const char* name) {
  std::unique_ptr<xmlChar, decltype(xmlFree)> value(xmlGetProp(node, xml(name)), xmlFree);
  return std::string(view(value.get()));
}

// The characters of an element and its descendants as they stand in the document, an
// entity the document left undefined (the HTML names of an RSS 0.91 DTD that is not
// loaded) read as the HTML entity of that name.
void appendRawText(const xmlNode* node, std::string& out) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (out.size() >= longestSummary) return;
    switch (child->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        out += view(child->content);
        break;
      case XML_ENTITY_REF_NODE:
        out += htmlEntityCharacter(child->name);
        break;
      case XML_ELEMENT_NODE:
        appendRawText(child, out);
        break;
      default:
        break;
    }
  }
}

// At most the first longestSummary bytes, cut where a character begins.
std::string rawText(const xmlNode* node) {
  std::string text;
  appendRawText(node, text);
  text.resize(summaryPart(text).size());
  return text;
}

bool hasElementChildren(const xmlNode* node) {
  for (const xmlNode* child = node->children; child != nullptr; child = child->next)
    if (child->type == XML_ELEMENT_NODE) return true;
  return false;
}

// Text that holds a tag or an entity reference, and so is read as HTML.
bool looksLikeMarkup(std::string_view text) {
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    char next = text[at + 1];
    bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
    if (text[at] == '<' && (letter || next == '/' || next == '!')) return true;
    if (text[at] == '&' && (letter || next == '#')) return true;
  }
  return false;
}

enum class TextKind { Plain, Html, Xhtml, Guess, Unreadable };

// HTML kept for later: a summary past the markup limits fails its feed now, as it would
// when it is read.
FeedText htmlText(std::string html) {
  if (std::string problem = htmlMarkupProblem(html); !problem.empty())
    throw MarkupLimitExceeded("a summary's HTML: " + problem);
  return {std::move(html), true};
}

// The text of an element as the item keeps it: HTML stays HTML until a bulletin shows
// the item (turning it into text is most of a parse's work); plain text and XHTML,
// whose tree is at hand, are read at once.
FeedText feedText(const xmlNode* node, TextKind kind) {
  if (node == nullptr) return {};
  switch (kind) {
    case TextKind::Plain:
      return {plainParagraphs(rawText(node)), false};
    case TextKind::Html:
      return htmlText(rawText(node));
    case TextKind::Xhtml:
      return {markupToText(node->children), false};
    case TextKind::Guess:
      if (hasElementChildren(node)) return {markupToText(node->children), false};
      if (std::string raw = rawText(node); looksLikeMarkup(raw))
        return htmlText(std::move(raw));
      else
        return {plainParagraphs(raw), false};
    case TextKind::Unreadable:
      break;
  }
  return {};
}

std::string textOf(const xmlNode* node, TextKind kind) {
  FeedText text = feedText(node, kind);
  return text.html ? plainText(text) : std::move(text.text);
}

// Atom's text constructs: type="text", "html" or "xhtml" (or a MIME type, for content),
// and Atom 0.3's mode="escaped", "xml" or "base64".
TextKind atomTextKind(const xmlNode* node) {
  if (node == nullptr) return TextKind::Plain;
  if (!attribute(node, "src").empty()) return TextKind::Unreadable;  // content elsewhere
  std::string type = lowerAscii(withoutWhiteSpaceAround(attribute(node, "type")));
  std::string mode = lowerAscii(withoutWhiteSpaceAround(attribute(node, "mode")));
  if (mode == "base64") return TextKind::Unreadable;
  if (mode == "escaped") return type == "text/plain" ? TextKind::Plain : TextKind::Html;
  if (type.empty() || type == "text" || type == "text/plain")
    return hasElementChildren(node) ? TextKind::Xhtml : TextKind::Plain;
  if (type == "html" || type == "text/html") return TextKind::Html;
  if (type == "xhtml" || type == "application/xhtml+xml") return TextKind::Xhtml;
  if (type.starts_with("text/")) return TextKind::Plain;
  return TextKind::Unreadable;
}

std::string atomText(const xmlNode* node) { return textOf(node, atomTextKind(node)); }

// Media RSS's type="plain" (the default) or "html".
TextKind mediaTextKind(const xmlNode* node) {
  return lowerAscii(withoutWhiteSpaceAround(attribute(node, "type"))) == "html" ? TextKind::Html
                                                                                : TextKind::Plain;
}

// A Media RSS element of the item, or of its media:group or media:content (YouTube and
// many podcasts give titles and descriptions only there).
const xmlNode* mediaElement(const xmlNode* item, const char* name) {
  const xmlChar* media = xml(mediaNamespace);
  if (const xmlNode* direct = firstChild(item, media, name)) return direct;
  for (const xmlNode* child = item->children; child != nullptr; child = child->next)
    if (isElement(child, media, "group") || isElement(child, media, "content")) {
      if (const xmlNode* inside = firstChild(child, media, name)) return inside;
      for (const xmlNode* content = child->children; content != nullptr; content = content->next)
        if (isElement(content, media, "content"))
          if (const xmlNode* deeper = firstChild(content, media, name)) return deeper;
    }
  return nullptr;
}

std::string mediaTitle(const xmlNode* item) {
  const xmlNode* title = mediaElement(item, "title");
  return title == nullptr ? std::string() : textOf(title, mediaTextKind(title));
}

FeedText mediaDescription(const xmlNode* item) {
  const xmlNode* description = mediaElement(item, "description");
  return description == nullptr ? FeedText{} : feedText(description, mediaTextKind(description));
}

std::string lineBreaksAsBlanks(std::string text) {
  for (char& c : text)
    if (c == '\n') c = ' ';
  return text;
}

// Windows-1252's characters at 0x80..0x9F in UTF-8, for feeds that say ISO-8859-1 and mean
// Windows-1252; none where Windows-1252 has no character.
constexpr const char* windows1252High[32] = {
    "\u20AC", nullptr,  "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
    "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", nullptr,  "\u017D", nullptr,
    nullptr,  "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
    "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", nullptr,  "\u017E", "\u0178",
};

// The C1 controls U+0080..U+009F mean nothing in a feed; where one stands, the feed was
// Windows-1252 read as ISO-8859-1 (the commonest mislabelling), so it becomes that
// character.
std::string windows1252ForControls(std::string text) {
  if (text.find('\xC2') == std::string::npos) return text;
  std::string fixed;
  fixed.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
    if (text[at] == '\xC2' && next >= 0x80 && next <= 0x9F && windows1252High[next - 0x80]) {
      fixed += windows1252High[next - 0x80];
      ++at;
    } else {
      fixed += text[at];
    }
  }
  return fixed;
}

// A feed of many small items must not cost memory without end: no bulletin shows more
// than 30 items of a feed, so only the newest itemsKept are kept, sorted down to that
// number each time twice as many have come. An item with no title and no summary has
// nothing to show and is not kept.
constexpr std::size_t itemsKept = 500;

void keepItem(Feed& feed, FeedItem item) {
  if (hasNothingToShow(item)) return;
  std::vector<FeedItem>& items = feed.items;
  items.push_back(std::move(item));
  if (items.size() < 2 * itemsKept) return;
  // The order a stable sort of the items would give, found on their places alone, so
  // that only the items kept are moved.
  std::vector<std::size_t> order(items.size());
  for (std::size_t at = 0; at < order.size(); ++at) order[at] = at;
  std::stable_sort(order.begin(), order.end(), [&items](std::size_t a, std::size_t b) {
    return newerFirst(items[a], items[b]);
  });
  std::vector<FeedItem> kept;
  kept.reserve(2 * itemsKept);
  for (std::size_t at = 0; at < itemsKept; ++at) kept.push_back(std::move(items[order[at]]));
  items = std::move(kept);
}

void cleanUp(Feed& feed) {
  feed.title = windows1252ForControls(std::move(feed.title));
  for (FeedItem& item : feed.items) {
    item.title = windows1252ForControls(std::move(item.title));
    item.summary.text = windows1252ForControls(std::move(item.summary.text));
    item.content.text = windows1252ForControls(std::move(item.content.text));
  }
}

std::optional<std::int64_t> firstDate(
    const xmlNode* item, std::initializer_list<std::pair<const xmlChar*, const char*>> candidates) {
  for (auto [ns, name] : candidates)
    for (const xmlNode* child = item->children; child != nullptr; child = child->next)
      if (isElement(child, ns, name))
        if (std::optional<std::int64_t> date = parseFeedDate(rawText(child))) return date;
  return std::nullopt;
}

// The entry's rel="alternate" link (Atom's default rel), an HTML one first.
std::string atomLink(const xmlNode* entry, const xmlChar* ns) {
  std::string alternate;
  for (const xmlNode* child = entry->children; child != nullptr; child = child->next) {
    if (!isElement(child, ns, "link")) continue;
    std::string rel = lowerAscii(withoutWhiteSpaceAround(attribute(child, "rel")));
    std::string href = withoutWhiteSpaceAround(attribute(child, "href"));
    if (href.empty() || (!rel.empty() && rel != "alternate")) continue;
    std::string type = lowerAscii(withoutWhiteSpaceAround(attribute(child, "type")));
    if (type.empty() || type == "text/html" || type == "application/xhtml+xml") return href;
    if (alternate.empty()) alternate = href;
  }
  return alternate;
}

FeedItem rssItem(const xmlNode* item, const xmlChar* core) {
  FeedItem read;
  read.title = lineBreaksAsBlanks(textOf(firstChild(item, core, "title"), TextKind::Guess));
  if (read.title.empty())
    read.title = lineBreaksAsBlanks(
        textOf(firstChild(item, xml(dublinCoreNamespace), "title"), TextKind::Guess));
  if (read.title.empty()) read.title = lineBreaksAsBlanks(mediaTitle(item));
  if (const xmlNode* link = firstChild(item, core, "link"))
    read.link = withoutWhiteSpaceAround(rawText(link));
  if (read.link.empty()) read.link = atomLink(item, xml(atomNamespace));
  const xmlNode* guid = firstChild(item, core, "guid");
  if (guid != nullptr) read.guid = withoutWhiteSpaceAround(rawText(guid));
  if (read.guid.empty()) read.guid = withoutWhiteSpaceAround(attribute(item, "about"));
  if (read.link.empty() && guid != nullptr &&
      lowerAscii(withoutWhiteSpaceAround(attribute(guid, "isPermaLink"))) != "false")
    read.link = withoutWhiteSpaceAround(rawText(guid));
  for (const xmlChar* ns : {core, xml(dublinCoreNamespace)})
    if (const xmlNode* summary = firstChild(item, ns, "description");
        summary != nullptr && !(read.summary = feedText(summary, TextKind::Guess)).text.empty())
      break;
  if (read.summary.text.empty()) read.summary = mediaDescription(item);
  read.content = feedText(firstChild(item, xml(contentNamespace), "encoded"), TextKind::Guess);
  read.published = firstDate(item, {{core, "pubDate"},
                                    {xml(dublinCoreNamespace), "date"},
                                    {xml(dublinCoreTermsNamespace), "issued"},
                                    {xml(dublinCoreTermsNamespace), "created"},
                                    {xml(dublinCoreTermsNamespace), "modified"},
                                    {xml(atomNamespace), "published"},
                                    {xml(atomNamespace), "updated"}});
  return read;
}

FeedItem atomEntry(const xmlNode* entry, const xmlChar* ns) {
  FeedItem read;
  read.title = lineBreaksAsBlanks(atomText(firstChild(entry, ns, "title")));
  if (read.title.empty()) read.title = lineBreaksAsBlanks(mediaTitle(entry));
  read.link = atomLink(entry, ns);
  if (const xmlNode* id = firstChild(entry, ns, "id"))
    read.guid = withoutWhiteSpaceAround(rawText(id));
  const xmlNode* summary = firstChild(entry, ns, "summary");
  read.summary = feedText(summary, atomTextKind(summary));
  if (read.summary.text.empty()) read.summary = mediaDescription(entry);
  const xmlNode* content = firstChild(entry, ns, "content");
  read.content = feedText(content, atomTextKind(content));
  read.published = firstDate(entry, {{ns, "published"},
                                     {ns, "issued"},
                                     {ns, "updated"},
                                     {ns, "modified"},
                                     {ns, "created"},
                                     {xml(dublinCoreNamespace), "date"}});
  return read;
}

// The encoding the document names itself: a byte-order mark, UTF-16 without one, or the
// XML declaration's encoding="...".
bool documentNamesEncoding(std::string_view document) {
  if (document.starts_with("\xEF\xBB\xBF") || document.starts_with("\xFE\xFF") ||
      document.starts_with("\xFF\xFE") || document.starts_with(std::string_view("<\0", 2)) ||
      document.starts_with(std::string_view("\0<", 2)))
    return true;
  if (!document.starts_with("<?xml")) return false;
  std::string_view declaration = document.substr(0, document.find("?>"));
  return declaration.find("encoding") != std::string_view::npos;
}

// An HTTP charset that libxml2 cannot convert counts as none.
bool knownEncoding(const std::string& name) {
  if (name.empty()) return false;
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(name.c_str());
  if (handler == nullptr) return false;
  xmlCharEncCloseFunc(handler);
  return true;
}

xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) {
  return nullptr;
}
void ignoreGenericError(void*, const char*, ...) {}

// libxml2's entity loader and generic error reporter are process-wide: they are set for
// one parse and put back after it.
struct ParserSettings {
  xmlExternalEntityLoader entityLoader = xmlGetExternalEntityLoader();
  xmlGenericErrorFunc genericError = xmlGenericError;
  void* genericErrorContext = xmlGenericErrorContext;

  ParserSettings() {
    xmlSetExternalEntityLoader(refuseExternalEntity);
    xmlSetGenericErrorFunc(nullptr, ignoreGenericError);
  }
  ~ParserSettings() {
    xmlSetExternalEntityLoader(entityLoader);
    xmlSetGenericErrorFunc(genericErrorContext, genericError);
  }
  ParserSettings(const ParserSettings&) = delete;
  ParserSettings& operator=(const ParserSettings&) = delete;
};

// The reader's last error, fatal ones before the others, as "line N: message".
struct ReadError {
  std::string text;
  int code = 0;
  bool fatal = false;
  int linesBefore = 0;  // the blank lines taken off before the document's start
};

void keepError(ReadError& last, const xmlError* error) {
  if (error == nullptr || error->level < XML_ERR_ERROR ||
      (last.fatal && error->level != XML_ERR_FATAL))
    return;
  last.fatal = error->level == XML_ERR_FATAL;
  last.code = error->code;
  last.text = "line " + std::to_string(error->line + last.linesBefore) + ": " +
              lineBreaksAsBlanks(withoutWhiteSpaceAround(
                  error->message != nullptr ? error->message : "not well-formed XML"));
}

enum class Format { Rss, Rdf, Atom };

bool isName(const xmlChar* name, std::string_view wanted) { return view(name) == wanted; }

// The document read as a stream by libxml2's push parser: its own SAX2 handlers build
// the tree, and each channel title, item and entry is read as soon as its end tag is
// parsed. Every child of the root (or of a channel) is
// freed once it has ended, read or not, so that a large feed never stands in memory as
// a whole tree. The document is parsed to its end, so that a fault after the last item
// still fails the feed; the parse stops at an error, at the deadline (looked at at each
// start tag and each chunk of the document) and at an item past the markup limits.
class FeedReader {
 public:
  // `ignoreDeclaredEncoding`: the bytes are read as `encoding`, whatever the XML
  // declaration says.
  FeedReader(std::string_view document, const char* encoding, int linesBefore,
             std::chrono::steady_clock::time_point deadline, bool ignoreDeclaredEncoding = false)
      : document_(document),
        deadline_(deadline),
        blank_(document.find_first_not_of(" \t\r\n") == std::string_view::npos),
        parser_(nullptr, xmlFreeParserCtxt) {
    error_.linesBefore = linesBefore;
    xmlSAXHandler handlers{};
    xmlSAXVersion(&handlers, 2);
    handlers.startElementNs = startElement;
    handlers.endElementNs = endElement;
    handlers.characters = handlers.ignorableWhitespace = characters;
    handlers.comment = comment;
    handlers.processingInstruction = processingInstruction;
    handlers.reference = reference;
    // libxml2 takes the first four bytes at once, to tell the document's encoding by them.
    head_ = document.size() >= 4 ? 4 : 0;
    parser_.reset(xmlCreatePushParserCtxt(&handlers, nullptr, document.data(),
                                          static_cast<int>(head_), nullptr));
    if (parser_ == nullptr) return;
    parser_->_private = this;
    xmlCtxtUseOptions(parser_.get(), XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR |
                                         XML_PARSE_NOWARNING | XML_PARSE_NOCDATA |
                                         (ignoreDeclaredEncoding ? XML_PARSE_IGNORE_ENC : 0));
    parser_->sax->serror = errorMet;
    if (encoding != nullptr)
      if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding))
        xmlSwitchToEncoding(parser_.get(), handler);
  }
  ~FeedReader() {
    if (parser_ != nullptr) xmlFreeDoc(parser_->myDoc);
  }
  FeedReader(const FeedReader&) = delete;
  FeedReader& operator=(const FeedReader&) = delete;

  ParsedFeed read() {
    ParsedFeed result;
    if (parser_ == nullptr) {
      result.error = "out of memory";
      return result;
    }
    // Handed over a chunk at a time, so that the parser's copy of the document stays
    // small (and, as the page faults of a whole copy go, the parse takes less time).
    constexpr std::size_t chunkBytes = 64 * 1024;
    int code = 0;
    for (std::size_t at = head_; code == 0;) {
      if (std::chrono::steady_clock::now() > deadline_) {
        outOfTime_ = true;
        break;
      }
      std::size_t bytes = std::min(chunkBytes, document_.size() - at);
      at += bytes;
      code = xmlParseChunk(parser_.get(), document_.data() + at - bytes, static_cast<int>(bytes),
                           at == document_.size());
      if (at == document_.size() || outOfTime_ || limit_) break;
    }
    if (limit_) {
      result.error = *limit_;
      return result;
    }
    if (outOfTime_) {
      result.outOfTime = true;
      result.error = "reading it took longer than the time a feed has";
      return result;
    }
    if (code != 0 || !parser_->wellFormed) {
      result.error = error_.text.empty() ? "not well-formed XML" : error_.text;
      if (blank_) result.error = "line 1: Document is empty";
      return result;
    }
    if (!found_) {
      result.error = "not an RSS or Atom feed (root element <" + rootName_ + ">)";
      return result;
    }
    cleanUp(feed_);
    result.feed = std::move(feed_);
    result.ok = true;
    return result;
  }

  int errorCode() const { return error_.code; }

 private:
  std::string_view document_;
  std::size_t head_ = 0;  // the bytes handed over with the parser's creation
  std::chrono::steady_clock::time_point deadline_;
  bool blank_;  // nothing but white space, which libxml2 reports obscurely
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> parser_;
  ReadError error_;
  bool outOfTime_ = false;
  std::optional<std::string> limit_;  // the markup limit an item broke
  Feed feed_;

  int depth_ = -1;        // of the element being parsed, the document's root at 0
  std::string rootName_;  // the document's root element, prefix and all
  bool found_ = false;    // the feed's root element has begun
  bool ended_ = false;    // and ended: what follows it is not read
  int rootDepth_ = 0;     // of the feed's root element: 0 unless the feed stands inside a page
  Format format_ = Format::Rss;
  std::string core_;        // the namespace of RSS's own elements: the root's, or RSS 1.0's
  bool inChannel_ = false;  // inside an RSS channel, whose children are read
  int pieceDepth_ = -1;     // of the title, item or entry being gathered; -1 when none
  bool pieceIsItem_ = false;
  bool titleRead_ = false;
  // The piece's text since its last node, which becomes one text node when the next node
  // comes: libxml2's own handler grows the node at every run of text, and every
  // reference (&lt;, &amp;) ends a run. Text outside the pieces is not kept at all.
  std::string text_;

  static FeedReader& of(void* parser) {
    return *static_cast<FeedReader*>(static_cast<xmlParserCtxtPtr>(parser)->_private);
  }
  static void errorMet(void* parser, xmlErrorPtr error) { keepError(of(parser).error_, error); }

  static void startElement(void* parser, const xmlChar* localName, const xmlChar* prefix,
                           const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                           int attributeCount, int defaultedCount, const xmlChar** attributes) {
    FeedReader& reader = of(parser);
    if (std::chrono::steady_clock::now() > reader.deadline_) {
      reader.outOfTime_ = true;
      xmlStopParser(static_cast<xmlParserCtxtPtr>(parser));
      return;
    }
    reader.addText(parser);
    xmlSAX2StartElementNs(parser, localName, prefix, uri, namespaceCount, namespaces,
                          attributeCount, defaultedCount, attributes);
    reader.started(localName, prefix, view(uri));
  }

  static void endElement(void* parser, const xmlChar* localName, const xmlChar* prefix,
                         const xmlChar* uri) {
    auto* context = static_cast<xmlParserCtxtPtr>(parser);
    xmlNode* node = context->node;
    of(parser).addText(parser);
    xmlSAX2EndElementNs(parser, localName, prefix, uri);
    FeedReader& reader = of(parser);
    try {
      reader.ended(node);
    } catch (const MarkupLimitExceeded& limit) {
      reader.limit_ = limit.what();
      xmlStopParser(context);
    }
  }

  static void characters(void* parser, const xmlChar* text, int length) {
    FeedReader& reader = of(parser);
    if (reader.pieceDepth_ >= 0)
      reader.text_.append(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
  }
  // Comments, instructions and references are kept only in pieces, where they part the
  // text around them as in libxml2's own tree.
  static void comment(void* parser, const xmlChar* text) {
    if (of(parser).inPiece(parser)) xmlSAX2Comment(parser, text);
  }
  static void processingInstruction(void* parser, const xmlChar* target, const xmlChar* data) {
    if (of(parser).inPiece(parser)) xmlSAX2ProcessingInstruction(parser, target, data);
  }
  static void reference(void* parser, const xmlChar* name) {
    if (of(parser).inPiece(parser)) xmlSAX2Reference(parser, name);
  }
  // Whether a node begun now belongs to a piece; its text so far is added before it.
  bool inPiece(void* parser) {
    addText(parser);
    return pieceDepth_ >= 0;
  }
  void addText(void* parser) {
    if (text_.empty()) return;
    auto* context = static_cast<xmlParserCtxtPtr>(parser);
    xmlAddChild(context->node, xmlNewDocTextLen(context->myDoc, xml(text_.c_str()),
                                                static_cast<int>(text_.size())));
    text_.clear();
  }

  static std::optional<Format> formatOf(const xmlChar* localName, std::string_view ns) {
    if (isName(localName, "rss")) return Format::Rss;
    if (ns == rdfNamespace && isName(localName, "RDF")) return Format::Rdf;
    if ((ns == atomNamespace || ns == atom03Namespace) && isName(localName, "feed"))
      return Format::Atom;
    return std::nullopt;
  }

  const xmlChar* core() const { return core_.empty() ? nullptr : xml(core_.c_str()); }

  void started(const xmlChar* localName, const xmlChar* prefix, std::string_view ns) {
    int depth = ++depth_;
    if (depth == 0)
      rootName_ = prefix == nullptr
                      ? std::string(view(localName))
                      : std::string(view(prefix)) + ":" + std::string(view(localName));
    if (pieceDepth_ >= 0 || ended_) return;
    if (!found_) {
      // A feed inside another document (an XHTML page) is read where it stands.
      if (std::optional<Format> format = formatOf(localName, ns)) {
        found_ = true;
        rootDepth_ = depth;
        format_ = *format;
        core_ = ns;
      }
      return;
    }
    int level = depth - rootDepth_;  // the root's children are at 1, an RSS channel's at 2
    if (level != 1 && !(level == 2 && inChannel_)) return;
    auto at = [&](std::string_view wantedNs, std::string_view name) {
      return isName(localName, name) && ns == wantedNs;
    };
    if (format_ == Format::Rdf && level == 1 && core_ == rdfNamespace &&
        (at(rss10Namespace, "channel") || at(rss10Namespace, "item")))
      core_ = rss10Namespace;
    else if (format_ == Format::Rdf && level == 1 && core_ == rdfNamespace &&
             (at(rss090Namespace, "channel") || at(rss090Namespace, "item")))
      core_ = rss090Namespace;

    if (format_ == Format::Rss && level == 1 && at(core_, "channel")) {
      inChannel_ = true;
      return;
    }
    bool channelChild =
        (format_ == Format::Rss && level == 2) || (format_ != Format::Rss && level == 1);
    bool item = (format_ == Format::Rss && at(core_, "item")) ||
                (format_ == Format::Rdf && level == 1 && at(core_, "item")) ||
                (format_ == Format::Atom && level == 1 && at(core_, "entry"));
    if (item || (channelChild && !titleRead_ &&
                 (at(core_, "title") || (format_ == Format::Rdf && at(core_, "channel"))))) {
      pieceDepth_ = depth;
      pieceIsItem_ = item;
    }
  }

  void ended(xmlNode* node) {
    int depth = depth_--;
    if (pieceDepth_ >= 0 && depth > pieceDepth_) return;  // inside the piece: kept for it
    if (depth == pieceDepth_) {
      pieceDepth_ = -1;
      readPiece(node);
    }
    if (found_ && depth == rootDepth_) ended_ = true;
    if (found_ && depth == rootDepth_ + 1) inChannel_ = false;
    // What has ended is read: the parent's children so far (blanks between items among
    // them) are freed, except the document's own.
    xmlNode* parent = node->parent;
    if (parent != nullptr && parent->type == XML_ELEMENT_NODE) {
      xmlNode* children = parent->children;
      parent->children = parent->last = nullptr;
      xmlFreeNodeList(children);
    }
  }

  void readPiece(const xmlNode* node) {
    if (pieceIsItem_) {
      keepItem(feed_, format_ == Format::Atom ? atomEntry(node, core()) : rssItem(node, core()));
      return;
    }
    const xmlNode* title = format_ == Format::Rdf ? firstChild(node, core(), "title") : node;
    feed_.title = lineBreaksAsBlanks(format_ == Format::Atom ? atomText(title)
                                                             : textOf(title, TextKind::Guess));
    titleRead_ = true;
  }
};

// Where the document begins: blank lines and a UTF-8 byte-order mark before the XML
// declaration (or a JSON Feed's brace) are passed over, as every feed reader does;
// libxml2 refuses them.
struct Start {
  std::size_t offset = 0;
  int lines = 0;  // line breaks passed over, for the parser's line numbers
  bool byteOrderMark = false;
};

Start documentStart(std::string_view document) {
  constexpr std::string_view blanks = " \t\r\n";
  Start start;
  std::size_t at = std::min(document.find_first_not_of(blanks), document.size());
  if (document.substr(at).starts_with("\xEF\xBB\xBF")) {
    start.byteOrderMark = true;
    at = std::min(document.find_first_not_of(blanks, at + 3), document.size());
  }
  if (at == document.size() || (document[at] != '<' && document[at] != '{')) return {};
  start.offset = at;
  start.lines = static_cast<int>(std::count(document.begin(), document.begin() + at, '\n'));
  return start;
}

bool isSingleByteWesternLabel(const std::string& label) {
  for (const char* name : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1",
                           "iso-8859-15", "windows-1252", "cp1252", "us-ascii", "ascii"})
    if (label == name) return true;
  return false;
}

// Sound UTF-8 throughout, with at least one character beyond ASCII.
bool isUtf8Beyond7Bits(std::string_view bytes) {
  Utf8Decoder decoder;
  bool beyond = false;
  for (char byte : bytes) {
    auto value = static_cast<unsigned char>(byte);
    if (value < 0x80 && decoder.pendingBytes == 0) continue;
    bool inside = decoder.pendingBytes > 0;
    std::optional<char32_t> character = feedUtf8(decoder, value);
    if (character) {
      if (inside && value < 0x80) return false;
      beyond = true;
    } else if (decoder.pendingBytes == 0 || (inside && value >= 0xC0)) {
      return false;
    }
  }
  return beyond && decoder.pendingBytes == 0;
}

// The five entities XML itself defines, told by their letters (the commonest of all
// references, so looked at without a call).
bool isXmlEntityName(std::string_view n) {
  switch (n.size()) {
    case 2:
      return (n[0] == 'l' || n[0] == 'g') && n[1] == 't';
    case 3:
      return n[0] == 'a' && n[1] == 'm' && n[2] == 'p';
    case 4:
      return (n[0] == 'q' && n[1] == 'u' && n[2] == 'o' && n[3] == 't') ||
             (n[0] == 'a' && n[1] == 'p' && n[2] == 'o' && n[3] == 's');
    default:
      return false;
  }
}

// As std::isalpha in the C locale, which zaqnews runs in, without its call.
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// HTML's named entities (the HTML 4 set: &nbsp;, &eacute;, ...), which XML does not
// know, written as character references, as feed readers read them; none is touched
// where the document declares an entity of that name. None when there is no such name.
std::optional<std::string> htmlEntitiesAsReferences(std::string_view document) {
  if (document.starts_with(std::string_view("<\0", 2))) return std::nullopt;  // UTF-16
  std::optional<std::string> changed;
  std::size_t copied = 0;
  // Whether the document declares entities, looked for at its first HTML entity, and
  // whether it declares the name, looked for once a name: a document may hold a million
  // references to a few names.
  std::optional<bool> declaresEntities;
  std::map<std::string, bool, std::less<>> declared;
  std::size_t cdata = document.find("<![CDATA[");
  for (std::size_t at = document.find('&'); at != std::string_view::npos;
       at = document.find('&', at + 1)) {
    // CDATA holds no references (HTML inside it is read as HTML later), and passing it
    // by spares most feeds the copy.
    bool inside = false;
    while (cdata < at) {
      std::size_t end = document.find("]]>", cdata);
      cdata = end == std::string_view::npos ? end : document.find("<![CDATA[", end);
      if (end == std::string_view::npos || end > at) {
        inside = true;
        at = end;
        break;
      }
    }
    if (at == std::string_view::npos) break;
    if (inside) continue;  // the next '&' is looked for after the section
    std::size_t end = at + 1;
    while (end < document.size() && end - at <= 10 &&
           (isAsciiLetter(document[end]) || (document[end] >= '0' && document[end] <= '9')))
      ++end;
    if (end == at + 1 || end >= document.size() || document[end] != ';' ||
        !isAsciiLetter(document[at + 1]))
      continue;
    std::string_view name = document.substr(at + 1, end - at - 1);
    if (isXmlEntityName(name)) continue;
    const std::string lookedUp(name);
    const htmlEntityDesc* entity = htmlEntityLookup(xml(lookedUp.c_str()));
    if (entity == nullptr) continue;
    if (!declaresEntities) declaresEntities = document.find("<!ENTITY") != std::string_view::npos;
    if (*declaresEntities) {
      auto [known, added] = declared.try_emplace(lookedUp, false);
      if (added) known->second = document.find("<!ENTITY " + lookedUp) != std::string_view::npos;
      if (known->second) continue;
    }
    if (!changed) changed.emplace().reserve(document.size() + 64);
    *changed += document.substr(copied, at - copied);
    *changed += "&#" + std::to_string(entity->value) + ";";
    copied = end + 1;
  }
  if (changed) *changed += document.substr(copied);
  return changed;
}

// A JSON Feed's items are all in memory at once (its document is bounded); of a very
// long one the newest are kept, as of an XML feed.
ParsedFeed newestItems(ParsedFeed parsed) {
  std::vector<FeedItem>& items = parsed.feed.items;
  if (items.size() > itemsKept) {
    std::stable_sort(items.begin(), items.end(),
                     [](const FeedItem& a, const FeedItem& b) { return newerFirst(a, b); });
    items.resize(itemsKept);
  }
  return parsed;
}

}  // namespace

std::string plainText(const FeedText& text) {
  return text.html ? windows1252ForControls(htmlToText(text.text)) : text.text;
}

std::string summaryText(const FeedItem& item) {
  std::string summary = plainText(item.summary);
  return summary.empty() ? plainText(item.content) : summary;
}

ParsedFeed parseFeed(std::string_view document, std::string_view httpCharset,
                     std::chrono::steady_clock::time_point deadline) {
  if (document.size() > static_cast<std::size_t>(INT_MAX)) {
    ParsedFeed tooLarge;
    tooLarge.error = "too large to parse";
    return tooLarge;
  }
  Start start = documentStart(document);
  document.remove_prefix(start.offset);
  if (document.starts_with("{")) return newestItems(parseJsonFeed(document));

  std::optional<std::string> withReferences = htmlEntitiesAsReferences(document);
  if (withReferences) document = *withReferences;
  ParserSettings settings;
  std::string charset = withoutWhiteSpaceAround(httpCharset);
  if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
    charset = charset.substr(1, charset.size() - 2);
  bool named = start.byteOrderMark || documentNamesEncoding(document);
  std::string declared = start.byteOrderMark ? "UTF-8" : declaredEncoding(document);
  if (named || !knownEncoding(charset)) charset.clear();
  if (std::string problem = xmlMarkupProblem(document, named ? declared : charset);
      !problem.empty()) {
    ParsedFeed refused;
    refused.error = std::move(problem);
    return refused;
  }
  // UTF-8 that a declaration or the server calls ISO-8859-1 or Windows-1252 is read as
  // UTF-8, as feed readers do; so is a document after a byte-order mark, whatever it says.
  std::string label = lowerAscii(declared.empty() ? charset : declared);
  bool utf8 =
      start.byteOrderMark || (isSingleByteWesternLabel(label) && isUtf8Beyond7Bits(document));
  FeedReader reader(document,
                    utf8              ? "UTF-8"
                    : charset.empty() ? nullptr
                                      : charset.c_str(),
                    start.lines, deadline, utf8);
  ParsedFeed parsed = reader.read();
  // A document that names no encoding anywhere and is not UTF-8 is read as ISO-8859-1
  // (and so, through the C1 fix-up, as Windows-1252), as feed readers do.
  if (!parsed.ok && !named && charset.empty() && reader.errorCode() == XML_ERR_INVALID_CHAR &&
      parsed.error.find("not proper UTF-8") != std::string::npos)
    parsed = FeedReader(document, "ISO-8859-1", start.lines, deadline).read();
  return parsed;
}

}  // namespace zaq
