// Reading a JSON Feed (versions 1 and 1.1, https://jsonfeed.org) into a Feed, through
// nlohmann-json: the feed's title, and each item's title, address, id, dates, summary and
// full text (content_html stays HTML until a bulletin shows the item).
#pragma once

#include <string_view>

#include "news/feed.h"

namespace zaq {

// `document` begins with its '{'. Fails with the parser's message ("line 1, column 9:
// syntax error ..."), or when the object is not a JSON Feed.
ParsedFeed parseJsonFeed(std::string_view document);

}  // namespace zaq
