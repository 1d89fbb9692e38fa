// Items dated more than a day ahead count as dated when first seen, from run to run.
#include "news/future_dates.h"

#include <gtest/gtest.h>

#include "support/door_directory.h"

namespace zaq {
namespace {

constexpr std::int64_t now = 1798070400, hour = 3600, day = 86400;
constexpr std::int64_t year9999 = 253402300799;

Feed feedOf(const std::vector<std::pair<std::string, std::optional<std::int64_t>>>& items) {
  Feed feed;
  for (auto& [title, published] : items) {
    FeedItem& item = feed.items.emplace_back();
    item.title = title;
    item.link = "http://example.org/" + title;
    item.published = published;
  }
  return feed;
}

TEST(FutureDates, ItemsFarAheadCountFromWhenTheyWereFirstSeen) {
  FeedState state;
  Feed first = feedOf({{"pinned", year9999},
                       {"ahead", now + 2 * day},
                       {"tomorrow", now + 23 * hour},
                       {"past", now - hour},
                       {"undated", std::nullopt}});
  settleFutureDates(first, state, now, true);
  EXPECT_EQ(first.items[0].published, now);
  EXPECT_EQ(first.items[1].published, now);
  EXPECT_EQ(first.items[2].published, now + 23 * hour);  // a day's grace
  EXPECT_EQ(first.items[3].published, now - hour);
  EXPECT_EQ(first.items[4].published, std::nullopt);
  EXPECT_EQ(state.firstSeen.size(), 2u);

  // A day later the same items keep that time, a new one gets the new time, and the one
  // the feed dropped is forgotten.
  Feed later = feedOf({{"pinned", year9999}, {"new", year9999}});
  settleFutureDates(later, state, now + day, true);
  EXPECT_EQ(later.items[0].published, now);
  EXPECT_EQ(later.items[1].published, now + day);
  EXPECT_EQ(state.firstSeen.size(), 2u);

  // A kept copy read again forgets nothing.
  Feed kept = feedOf({{"pinned", year9999}});
  settleFutureDates(kept, state, now + 2 * day, false);
  EXPECT_EQ(kept.items[0].published, now);
  EXPECT_EQ(state.firstSeen.size(), 2u);
}

TEST(FutureDates, TheFirstSightingsOutliveTheRun) {
  FeedState state;
  Feed feed = feedOf({{"pinned", year9999}});
  settleFutureDates(feed, state, now, true);
  DoorDirectory directory;
  ASSERT_EQ(saveFeedState(directory.path().string(), "http://example.org/feed", state), "");
  FeedState loaded = loadFeedState(directory.path().string(), "http://example.org/feed");
  EXPECT_EQ(loaded, state);
  Feed again = feedOf({{"pinned", year9999}});
  settleFutureDates(again, loaded, now + 5 * day, true);
  EXPECT_EQ(again.items[0].published, now);
}

}  // namespace
}  // namespace zaq
