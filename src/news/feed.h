// One feed as read from RSS, Atom or JSON Feed: its title and its items. Titles are plain
// UTF-8 at once; a summary or full text may still be HTML, which is turned into text
// (plainText in feed_parser.h) only for the items a bulletin shows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zaq {

// A text as the feed gives it: plain UTF-8 (paragraphs separated by '\n'), or HTML.
struct FeedText {
  std::string text;
  bool html = false;
  bool operator==(const FeedText&) const = default;
};

struct FeedItem {
  std::string title;                      // one line, plain
  std::string link;                       // the item's address, as the feed gives it
  std::string guid;                       // RSS guid, Atom id, JSON Feed id; empty when none
  FeedText summary;                       // its summary or description
  FeedText content;                       // its full text, where the feed gives one apart
  std::optional<std::int64_t> published;  // seconds since the epoch (UTC); none when undated
};

struct Feed {
  std::string title;
  std::vector<FeedItem> items;  // in the feed's order; of a very long feed, its newest (parser)
};

struct ParsedFeed {
  bool ok = false;
  bool outOfTime = false;  // not ok because the deadline passed
  Feed feed;               // empty unless ok
  std::string error;       // when not ok: "line 12: Opening and ending tag mismatch: ..." or
                           // "not an RSS or Atom feed (root element <html>)"
};

// An item with no title and no text has nothing to show, and is not kept.
inline bool hasNothingToShow(const FeedItem& item) {
  return item.title.empty() && item.summary.text.empty() && item.content.text.empty();
}

// The order a bulletin shows items in: dated ones newest first, then undated ones. Used
// with a stable sort, so that undated items keep the feed's order.
inline bool newerFirst(const FeedItem& a, const FeedItem& b) {
  if (a.published.has_value() != b.published.has_value()) return a.published.has_value();
  return a.published.has_value() && *a.published > *b.published;
}

}  // namespace zaq
