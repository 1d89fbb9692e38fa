// The real clock: its time of day is the system's local time, and its pause ends when
// a watched descriptor has something to read or has been hung up, not only at the
// timeout.
#include "platform/system_clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <thread>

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

// A wait for a deadline sleeps to the second it passes in: on waking, the clock must
// show that second, or the wait would pass once more. The clock the door reads is the
// kernel's last tick, which lags the most when the processor never rests (an idle one
// catches the clock up as it wakes): a second thread on the same processor keeps it
// busy, and each pass starts just after a tick, when the lag is least. A pass on whose
// waking the kernel's tick was itself late (a loaded machine) shows nothing of the
// pause, so it is run again.
TEST(SystemClock, APauseToTheNextSecondWakesInIt) {
  cpu_set_t all, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu(), &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  std::atomic<bool> stop = false;
  std::thread busy([&] {
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
    while (!stop) {
    }
  });
  SystemClock clock;
  timespec resolution{};
  clock_getres(CLOCK_REALTIME_COARSE, &resolution);
  const double tick = static_cast<double>(resolution.tv_nsec) / 1e9;
  auto secondOf = [](const WallTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; };
  auto read = [](clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
  };
  int late = 0, passes = 0;
  for (int tries = 0; passes < 3 && tries < 30; ++tries) {
    for (double tick0 = read(CLOCK_REALTIME_COARSE); read(CLOCK_REALTIME_COARSE) == tick0;) {
    }
    int before = secondOf(clock.now());
    int ms = clock.millisecondsToNextSecond();
    clock.pause({}, ms);
    bool stillBefore = secondOf(clock.now()) == before;
    double coarse = read(CLOCK_REALTIME_COARSE), fine = read(CLOCK_REALTIME);
    if (fine - coarse > 1.5 * tick) continue;  // the kernel ticked late
    ++passes;
    if (stillBefore) ++late;
  }
  stop = true;
  busy.join();
  sched_setaffinity(0, sizeof all, &all);
  EXPECT_EQ(passes, 3);
  EXPECT_EQ(late, 0);
}

// A wait judges its deadline by the second now() shows, then asks how long to sleep.
// When the next second begins between the two (the door put off the processor), the
// sleep must end at once, not run through the whole next second.
TEST(SystemClock, TheSleepToTheNextSecondCountsFromTheSecondLastShown) {
  SystemClock clock;
  auto coarseSecond = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME_COARSE, &ts);
    return ts.tv_sec;
  };
  timespec resolution{};
  clock_getres(CLOCK_REALTIME_COARSE, &resolution);
  const int tickMs = static_cast<int>((resolution.tv_nsec + 999'999) / 1'000'000);
  clock.now();
  const std::time_t shown = coarseSecond();
  while (coarseSecond() == shown) usleep(1000);
  EXPECT_LE(clock.millisecondsToNextSecond(), tickMs);  // a whole second late otherwise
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
