// Clock readings and door time across midnight.
#include "platform/time_of_day.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/platform.h"
#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;

TEST_F(DoorTest, ClockReadingsComeFromTheSameClock) {
  clock.setDate(2026, 3, 7);
  clock.setTime(0, 0, 0);
  EXPECT_EQ(secondsSinceMidnight(), 0);
  clock.setTime(23, 59, 59);
  EXPECT_EQ(secondsSinceMidnight(), 23 * 3600 + 59 * 60 + 59);
  EXPECT_EQ(dateText(), "03-07-2026");
  EXPECT_EQ(timeText(), "23:59:59");
}

TEST_F(DoorTest, DoorTimeCountsMidnightsButNotClockSettings) {
  clock.setTime(23, 58, 0);
  startClockDays();
  clock.advance(5 * 60);  // 00:03:00 the next day
  EXPECT_EQ(secondsSinceMidnight(), 180);
  EXPECT_EQ(doorTime(), 86400 + 180);
  clock.advance(0.5);  // the same second: the same door time
  EXPECT_EQ(doorTime(), 86400 + 180);
  clock.advance(86400);  // a whole day later the clock shows the same time of day
  EXPECT_EQ(doorTime(), 2 * 86400 + 180);

  clock.setTime(0, 1, 0);
  startClockDays();
  clock.setWallClockOnly(23, 59, 0);  // set back across midnight by two minutes
  EXPECT_EQ(doorTime(), 60 - 120);
  clock.setWallClockOnly(1, 1, 0);  // set forward an hour
  EXPECT_EQ(doorTime(), 3660);
}

// A clock that tells its tick: within one tick the last door time stands without a
// reading of the time of day; the next tick reads it again.
TEST_F(DoorTest, DoorTimeIsReadAgainOnlyOnceTheClockHasTicked) {
  struct TickingClock : test::FakeClock {
    std::int64_t tick() override { return ticks; }
    std::int64_t ticks = 1;
  } ticking;
  ticking.setTime(10, 0, 0);
  Clock* saved = std::exchange(platform.clock, &ticking);
  startClockDays();
  EXPECT_EQ(doorTime(), 36000);
  ticking.advance(2);  // moved between two ticks of the kernel's: not yet seen
  EXPECT_EQ(doorTime(), 36000);
  ticking.ticks = 2;
  EXPECT_EQ(doorTime(), 36002);
  platform.clock = saved;
}

}  // namespace
}  // namespace zaq
