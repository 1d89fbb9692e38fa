// JSON Feed through nlohmann-json's parser, which takes only sound UTF-8. Its parser keeps
// no stack of its own for nesting, but a value's tree is freed depth first, so a document
// nested deeper than any feed needs is refused before it is parsed.
#include "news/json_feed.h"

#include <nlohmann/json.hpp>

#include "news/feed_dates.h"
#include "news/html_text.h"
#include "news/markup_limits.h"
#include "text/blanks.h"

namespace zaq {

namespace {

using Json = nlohmann::json;

constexpr int deepestNesting = 64;

bool nestedTooDeep(std::string_view document) {
  int depth = 0;
  bool inString = false;
  for (std::size_t at = 0; at < document.size(); ++at) {
    char c = document[at];
    if (inString) {
      if (c == '\\')
        ++at;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepestNesting) return true;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return false;
}

// A member that is a string, or "" (a JSON Feed leaves out what it lacks; a member of
// another type is taken as missing).
std::string member(const Json& object, const char* name) {
  auto found = object.find(name);
  if (found == object.end()) return {};
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return found->dump();  // some feeds give ids as numbers
  return {};
}

std::string oneLine(const std::string& text) {
  std::string line = plainParagraphs(text);
  for (char& c : line)
    if (c == '\n') c = ' ';
  return line;
}

FeedItem itemOf(const Json& object) {
  FeedItem item;
  item.title = oneLine(member(object, "title"));
  item.link = withoutWhiteSpaceAround(member(object, "url"));
  if (item.link.empty()) item.link = withoutWhiteSpaceAround(member(object, "external_url"));
  item.guid = withoutWhiteSpaceAround(member(object, "id"));
  item.summary = {plainParagraphs(member(object, "summary")), false};
  if (std::string html = member(object, "content_html"); !html.empty())
    item.content = {std::move(html), true};
  else
    item.content = {plainParagraphs(member(object, "content_text")), false};
  item.published = parseFeedDate(member(object, "date_published"));
  if (!item.published) item.published = parseFeedDate(member(object, "date_modified"));
  return item;
}

ParsedFeed failure(std::string error) {
  ParsedFeed parsed;
  parsed.error = std::move(error);
  return parsed;
}

// "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error while
// parsing value - invalid literal; last read: '...'" as "line 1, column 9: syntax error
// while parsing value - invalid literal", without the bytes it read.
std::string parseErrorText(const std::string& what) {
  std::string text = what;
  if (std::size_t at = text.find("parse error at "); at != std::string::npos)
    text = text.substr(at + 15);
  else if (std::size_t end = text.find("] "); end != std::string::npos)
    text = text.substr(end + 2);
  if (std::size_t read = text.find("; last read"); read != std::string::npos) text.resize(read);
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return text;
}

}  // namespace

ParsedFeed parseJsonFeed(std::string_view document) {
  if (nestedTooDeep(document))
    return failure("not a usable JSON Feed: nested deeper than " + std::to_string(deepestNesting) +
                   " levels");
  Json root;
  try {
    root = Json::parse(document.begin(), document.end());
  } catch (const Json::exception& error) {
    return failure(parseErrorText(error.what()));
  }
  std::string version = root.is_object() ? member(root, "version") : "";
  if (!version.starts_with("https://jsonfeed.org/version/") &&
      !version.starts_with("http://jsonfeed.org/version/"))
    return failure("not a JSON Feed (no \"version\" of jsonfeed.org)");
  auto items = root.find("items");
  if (items == root.end() || !items->is_array())
    return failure("not a JSON Feed (its \"items\" is not a list)");
  ParsedFeed parsed;
  parsed.feed.title = oneLine(member(root, "title"));
  for (const Json& object : *items) {
    if (!object.is_object()) continue;
    FeedItem item = itemOf(object);
    // HTML past the markup limits fails its feed now, as an RSS or Atom summary does,
    // not when a bulletin shows it.
    if (item.content.html)
      if (std::string problem = htmlMarkupProblem(summaryPart(item.content.text)); !problem.empty())
        return failure("a summary's HTML: " + problem);
    if (!hasNothingToShow(item)) parsed.feed.items.push_back(std::move(item));
  }
  parsed.ok = true;
  return parsed;
}

}  // namespace zaq
