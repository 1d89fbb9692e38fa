// The real clock: localtime_r for the wall clock, once per second of the system calendar,
// CLOCK_MONOTONIC for intervals, poll() for the pause, which an end signal cuts short.
#include "platform/system_clock.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "platform/end_signals.h"

namespace zaq {

// Every output reads the clock for its time checks: the calendar is worked out again
// only when the second has changed. It is the clock millisecondsToNextSecond reads, so
// that a wait that sleeps to the next second wakes in it. (The coarse clock, which
// time() reads, begins its second up to a tick later: a deadline checked on waking
// would then be seen a whole second late.)
WallTime SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != shownSecond_) {
    std::tm local{};
    localtime_r(&ts.tv_sec, &local);
    shown_ = WallTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                      local.tm_hour,        local.tm_min,     local.tm_sec};
    shownSecond_ = ts.tv_sec;
  }
  return shown_;
}

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double coarseMonotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double SystemClock::monotonicSeconds() { return monotonicNow(); }

int SystemClock::millisecondsToNextSecond() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return 1000 - static_cast<int>(ts.tv_nsec / 1'000'000);
}

void SystemClock::pause(const std::vector<int>& fds, int timeoutMs) {
  watched_.clear();
  for (int fd : fds) watched_.push_back(pollfd{fd, POLLIN, 0});
  int leftMs = timeoutMs > 0 ? timeoutMs : 0;
  const double deadline = monotonicSeconds() + leftMs / 1000.0;
  for (;;) {
    int ready = sleepUnlessEnded(watched_.data(), watched_.size(), leftMs);
    if (ready >= 0 || errno != EINTR || leftMs == 0) return;
    leftMs = static_cast<int>((deadline - monotonicSeconds()) * 1000.0 + 0.999);
    if (leftMs < 0) leftMs = 0;
  }
}

}  // namespace zaq
