// One feed as read from RSS or Atom: its title and its items, every text already plain
// UTF-8 (markup dropped, entities decoded), for the bulletin writer to merge and render.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zaq {

struct FeedItem {
  std::string title;                      // one line
  std::string link;                       // the item's address, as the feed gives it
  std::string summary;                    // paragraphs separated by '\n'
  std::optional<std::int64_t> published;  // seconds since the epoch (UTC); none when undated
  std::string guid{};                     // RSS guid, Atom id: the item's own name; empty when none
  std::string fullText{};  // content:encoded or Atom content beside a summary; paragraphs
};

struct Feed {
  std::string title;
  std::vector<FeedItem> items;  // in the feed's order; of a very long feed, its newest (parser)
};

// The order a bulletin shows items in: dated ones newest first, then undated ones. Used
// with a stable sort, so that undated items keep the feed's order.
inline bool newerFirst(const FeedItem& a, const FeedItem& b) {
  if (a.published.has_value() != b.published.has_value()) return a.published.has_value();
  return a.published.has_value() && *a.published > *b.published;
}

}  // namespace zaq
