// The real clock: its time of day is the system's local time, and its pause ends when
// a watched descriptor has something to read or has been hung up, not only at the
// timeout.
#include "platform/system_clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>

namespace zaq {
namespace {

TEST(SystemClock, WallTimeIsTheLocalTimeOfDay) {
  SystemClock clock;
  std::time_t before = std::time(nullptr);
  WallTime now = clock.now();
  std::tm local{};
  localtime_r(&before, &local);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.month, local.tm_mon + 1);
  EXPECT_EQ(now.hour, local.tm_hour);
  EXPECT_NEAR(now.minute * 60 + now.second, local.tm_min * 60 + local.tm_sec, 2);
}

TEST(SystemClock, PauseEndsAtInputAtHangUpOrAtTheTimeout) {
  SystemClock clock;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);

  double start = clock.monotonicSeconds();
  clock.pause({fds[0]}, 100);
  EXPECT_GE(clock.monotonicSeconds() - start, 0.09);  // nothing to read: the whole timeout

  ASSERT_EQ(write(fds[1], "k", 1), 1);
  start = clock.monotonicSeconds();
  clock.pause({fds[0]}, 20'000);
  EXPECT_LT(clock.monotonicSeconds() - start, 10.0);  // a byte waiting ends it at once

  char byte;
  ASSERT_EQ(read(fds[0], &byte, 1), 1);
  close(fds[1]);
  start = clock.monotonicSeconds();
  clock.pause({fds[0]}, 20'000);
  EXPECT_LT(clock.monotonicSeconds() - start, 10.0);  // so does the far end going away
  close(fds[0]);
}

}  // namespace
}  // namespace zaq
