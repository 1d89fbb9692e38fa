// The dates feeds write: RFC 822 and its variants, RFC 3339 and ISO 8601, and texts that
// are no date.
#include "news/feed_dates.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

constexpr std::int64_t christmasEve1405Utc = 1798121100;  // 2026-12-24 14:05:00 UTC

TEST(FeedDates, Rfc822AndItsCommonVariants) {
  struct Case {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"Thu, 24 Dec 2026 14:05:00 GMT", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 14:05:00 +0000", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 09:05:00 -0500", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 09:05:00 EST", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 06:05:00 PST", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 07:05:00 PDT", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 15:05:00 +01:00", christmasEve1405Utc},
      {"24 Dec 2026 14:05:00 UT", christmasEve1405Utc},      // no weekday
      {"Thu, 24 Dec 2026 14:05 Z", christmasEve1405Utc},     // no seconds
      {"Thu, 24 Dec 26 14:05:00 GMT", christmasEve1405Utc},  // two-digit year
      {"Thursday, 24 December 2026 14:05:00 GMT", christmasEve1405Utc},
      {"thu, 24 dec 2026 14:05:00 gmt", christmasEve1405Utc},
      {"Thu,24 Dec 2026 14:05:00 GMT", christmasEve1405Utc},
      {"  Thu, 24 Dec 2026   14:05:00   GMT  ", christmasEve1405Utc},
      {"Thu, 24-Dec-2026 14:05:00 GMT", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 14:05:00", christmasEve1405Utc},      // no zone: UTC
      {"Thu, 24 Dec 2026 14:05:00 CET", christmasEve1405Utc},  // unknown zone: UTC
      {"Thu, 24 Dec 2026 14:05:00 +0000 (UTC)", christmasEve1405Utc},
      {"Dec 24, 2026 14:05:00 GMT", christmasEve1405Utc},  // month first
      {"Thu, 24 Dec 2026", 1798070400},                    // no time
      {"Tue, 5 Jan 99 08:30:00 GMT", 915525000},
      {"Thu, 29 Feb 2024 12:00:00 GMT", 1709208000},
      {"Thu, 31 Dec 2026 23:59:60 GMT", 1798761600 - 1},  // a leap second
      {"Thu, 24 Dec 2026 24:00:00 GMT", 1798070400 + 86400},
      // A weekday, then the month first, and a 12-hour clock.
      {"Sat, Dec 16 2023 02:02:33 PM", 1702735353},
      {"Thu, Dec 24, 2026 02:05:00 PM GMT", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 9:05 AM EST", christmasEve1405Utc},
      {"Thu, 24 Dec 2026 12:05:00 AM", 1798070400 + 300},
      {"Thu, 24 Dec 2026 12:05:00 pm", 1798070400 + 12 * 3600 + 300},
      {"Thu Dec 24 14:05:00 2026", christmasEve1405Utc},  // C's asctime
      {"Thu, 24 Dec 2026 06:05:00 PT", christmasEve1405Utc},
  };
  for (const Case& c : cases) {
    std::optional<std::int64_t> parsed = parseFeedDate(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(FeedDates, Rfc3339AndIso8601) {
  struct Case {
    const char* text;
    std::int64_t expected;
  } cases[] = {
      {"2026-12-24T14:05:00Z", christmasEve1405Utc},
      {"2026-12-24T14:05:00z", christmasEve1405Utc},
      {"2026-12-24T15:05:00+01:00", christmasEve1405Utc},
      {"2026-12-24T09:05:00-05:00", christmasEve1405Utc},
      {"2026-12-24T09:05:00-0500", christmasEve1405Utc},
      {"2026-12-24T16:05:00+02", christmasEve1405Utc},
      {"2026-12-24T14:05:00.123456Z", christmasEve1405Utc},
      {"2026-12-24T14:05:00.999999999999999999999999999999999999999999999999999999999999999Z",
       christmasEve1405Utc},
      {"2026-12-24T14:05Z", christmasEve1405Utc},
      {"2026-12-24 14:05:00", christmasEve1405Utc},  // no zone: UTC
      {"2026-12-24 14:05:00 UTC", christmasEve1405Utc},
      {" 2026-12-24T14:05:00Z\n", christmasEve1405Utc},
      {"2026-12-24", 1798070400},
      {"2026-12", 1798070400 - 23 * 86400},
      {"1969-12-31T23:59:59Z", -1},
  };
  for (const Case& c : cases) {
    std::optional<std::int64_t> parsed = parseFeedDate(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.expected) << c.text;
  }
}

TEST(FeedDates, TextsThatAreNoDateGiveNone) {
  for (const char* text : {"",
                           "   ",
                           "yesterday",
                           "2 hours ago",
                           "Thu, 32 Dec 2026 14:05:00 GMT",
                           "Thu, 29 Feb 2026 12:00:00 GMT",
                           "Thu, 24 Foo 2026 14:05:00 GMT",
                           "Thu, 24 Dec 2026 25:00:00 GMT",
                           "Thu, 24 Dec 2026 14:61:00 GMT",
                           "Thu, 24 Dec 2026 14",
                           "Thu, 24 Dec 202 14:05:00 GMT",
                           "2026-13-01T00:00:00Z",
                           "2026-12-24T14:05:00Zjunk",
                           "2026-12-24T",
                           "Hello, 24 Dec 2026",
                           "24 Dec",
                           "Dec 2026",
                           "\xff\xfe",
                           "Thu, 24 Dec 2026 13:05:00 PM",
                           "Thu, 24 Dec 2026 00:05 AM",
                           "Thu, Foo 24 2026"}) {
    EXPECT_FALSE(parseFeedDate(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace zaq
