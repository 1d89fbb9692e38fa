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

// The heading gives `category`, the feed titles and `now` (seconds since the epoch) in
// local time. Dated items come newest first, then undated ones in feed order; an item
// whose link or title an earlier one has is left out; at most 30 items.
std::string renderBulletin(std::string_view category, const std::vector<BulletinFeed>& feeds,
                           std::int64_t now);

}  // namespace zaq
