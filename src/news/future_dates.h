// Items dated more than a day ahead: such an item would stand first in its bulletin for
// as long as its feed holds it, and days= would never drop it (a date in year 9999). It
// counts as dated when zaqnews first saw it, which the feed's state keeps from run to
// run; a day's grace leaves a feed's wrong time zone alone.
#pragma once

#include <cstdint>

#include "news/feed.h"
#include "news/news_state.h"

namespace zaq {

inline constexpr std::int64_t mostSecondsAhead = 86400;

// Re-dates the feed's items dated past now + mostSecondsAhead to when each was first
// seen, noting in `state` the first sighting of each new one. With `newCopy`, sightings
// of items the feed no longer holds are forgotten.
void settleFutureDates(Feed& feed, FeedState& state, std::int64_t now, bool newCopy);

}  // namespace zaq
