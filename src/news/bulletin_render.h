// A bulletin file's bytes from the feeds of its category: a heading, then the items of all
// feeds merged newest first, each as its title, its source and date, and a few lines of
// its summary. Code page 437, lines of at most 79 columns, CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "news/feed.h"

namespace zaq {

struct BulletinFeed {
  const Feed* feed;
  int maxItems;  // the feed's newest items taken
  int maxDays;   // how many days back an item may be dated; 0: any age
};

struct Bulletin {
  std::string bytes;
  std::size_t items = 0;       // how many it shows
  std::size_t feedsShown = 0;  // from how many of its feeds
  // The feeds (indices into the feeds given) none of whose items is within their maxDays,
  // shown by their newest few instead.
  std::vector<std::size_t> newestOnly;
};

// One item a bulletin shows, and the feed it comes from.
struct BulletinItem {
  const FeedItem* item;
  const Feed* feed;
};

// The items of the bulletin renderBulletin writes, in its order: chosen and merged as
// it says below. The news store holds these.
std::vector<BulletinItem> bulletinItems(const std::vector<BulletinFeed>& feeds, std::int64_t now);

// The heading, "CATEGORY - updated Thu 24 Dec 2026 15:05 - Feed One, Feed Two", gives
// `now` (seconds since the epoch) in local time. Each feed gives its `maxItems` newest
// items within `maxDays` (an undated item counts as new), or, when it has items but none
// so recent, its newest 5 (at most `maxItems`), so that an age limit never empties a
// bulletin; a feed's repeats (an item of the same guid, or without one of the same link
// and title) and an item with neither title nor summary are left out. Dated items come
// newest first, then undated ones in feed order; an item whose guid or link an item of
// another feed has is left out; at most 30 items. Each item is its title (whole),
// "Feed - date" (the feed's title cut so that the date fits) and its summary (up to 4
// lines, none when it only repeats the title), a cut ending in one "..."; a blank line
// comes before each item. Without items, the heading is followed by "No news at present.".
Bulletin renderBulletin(std::string_view category, const std::vector<BulletinFeed>& feeds,
                        std::int64_t now);

}  // namespace zaq
