// An item is known by a hash of its link and title, the fields a feed keeps the same
// from one copy to the next.
#include "news/future_dates.h"

#include <map>

namespace zaq {

void settleFutureDates(Feed& feed, FeedState& state, std::int64_t now, bool newCopy) {
  std::map<std::uint64_t, std::int64_t> seen;
  for (FeedItem& item : feed.items) {
    if (!item.published || *item.published <= now + mostSecondsAhead) continue;
    std::uint64_t key = documentHash(item.link + '\n' + item.title);
    auto known = state.firstSeen.find(key);
    std::int64_t first = known != state.firstSeen.end() ? known->second : now;
    seen[key] = first;
    item.published = first;
  }
  if (newCopy)
    state.firstSeen = std::move(seen);
  else
    state.firstSeen.insert(seen.begin(), seen.end());
}

}  // namespace zaq
