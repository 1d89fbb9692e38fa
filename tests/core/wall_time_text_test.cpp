// Each form of a local time, and the bulletins' day of the week against the C library's
// over a long run of days.
#include "core/wall_time_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

#include "platform/system_clock.h"

namespace zaq {
namespace {

TEST(WallTimeText, EachForm) {
  const WallTime christmas{2026, 12, 25, 6, 0, 2};
  const WallTime newYear{2027, 1, 1, 15, 5, 0};
  struct Case {
    WallTime time;
    WallTimeForm form;
    const char* text;
  } cases[] = {
      {christmas, WallTimeForm::DosDate, "12-25-2026"},
      {christmas, WallTimeForm::Clock, "06:00:02"},
      {christmas, WallTimeForm::LogStamp, "2026-12-25T06:00:02"},
      {christmas, WallTimeForm::Minute, "2026-12-25 06:00"},
      {christmas, WallTimeForm::Bulletin, "Fri 25 Dec 2026 06:00"},
      {newYear, WallTimeForm::Bulletin, "Fri 1 Jan 2027 15:05"},
      {WallTime{2024, 2, 29, 23, 59, 59}, WallTimeForm::Bulletin, "Thu 29 Feb 2024 23:59"},
      {WallTime{1900, 1, 0}, WallTimeForm::Minute, "1900-01-00 00:00"},
      {WallTime{2026, 13, 1}, WallTimeForm::Bulletin, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(wallTimeText(c.time, c.form), c.text) << c.text;
}

TEST(WallTimeText, TheDayOfTheWeekIsTheCalendars) {
  for (std::int64_t seconds = 0; seconds < 4'102'444'800; seconds += 86'400 * 7 + 3'607) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    ASSERT_NE(localtime_r(&time, &local), nullptr);
    char expected[64];
    std::strftime(expected, sizeof expected, "%a %d %b %Y %H:%M", &local);
    std::string wanted = expected;
    if (wanted[4] == '0') wanted.erase(4, 1);  // the day of the month unpadded
    EXPECT_EQ(wallTimeText(*localWallTime(seconds), WallTimeForm::Bulletin), wanted) << seconds;
  }
}

}  // namespace
}  // namespace zaq
