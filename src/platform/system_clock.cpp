// The real clock: localtime_r for the wall clock, once per second of the system calendar,
// CLOCK_MONOTONIC for intervals, poll() for the pause, which an end signal cuts short.
#include "platform/system_clock.h"

#include <poll.h>

#include <cerrno>
#include <ctime>

#include "platform/end_signals.h"

namespace zaq {

std::optional<WallTime> localWallTime(std::int64_t seconds) {
  const auto time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&time, &local) == nullptr) return std::nullopt;
  return WallTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

// Every output and every pass of a wait read the clock for their time checks, so it is
// the coarse clock (the time of the kernel's last tick, cheaper to read),
// and the calendar is worked out again only when its second has changed.
WallTime SystemClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  if (ts.tv_sec != shownSecond_) {
    shown_ = localWallTime(ts.tv_sec).value_or(shown_);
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

// A caller judges its deadline by the second now() showed it, then asks how long to
// sleep: the answer counts to the end of that second, so a second that began between
// the two readings (the caller put off the processor, say) is not slept through.
// The coarse clock runs up to a tick behind: a wait that slept only to its next second
// could wake before the coarse clock has reached it and pass once more for nothing.
// One tick more makes sure it has.
int SystemClock::millisecondsToNextSecond() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  if (tickMs_ < 0) {
    timespec tick{};
    clock_getres(CLOCK_REALTIME_COARSE, &tick);
    tickMs_ = static_cast<int>((tick.tv_nsec + 999'999) / 1'000'000);
  }
  const std::time_t judged =
      shownSecond_ >= 0 && shownSecond_ <= ts.tv_sec ? shownSecond_ : ts.tv_sec;
  const long left =
      static_cast<long>(judged + 1 - ts.tv_sec) * 1000 - ts.tv_nsec / 1'000'000 + tickMs_;
  return left > 0 ? static_cast<int>(left) : 0;
}

void SystemClock::pause(const std::vector<int>& fds, int timeoutMs) {
  watched_.clear();
  for (int fd : fds) watched_.push_back(pollfd{fd, POLLIN, 0});
  int leftMs = timeoutMs > 0 ? timeoutMs : 0;
  // Only a signal that cuts the sleep short needs the deadline, to a tick or so.
  const double deadline = coarseMonotonicNow() + leftMs / 1000.0;
  for (;;) {
    int ready = sleepUnlessEnded(watched_.data(), watched_.size(), leftMs);
    if (ready >= 0 || errno != EINTR || leftMs == 0) return;
    leftMs = static_cast<int>((deadline - coarseMonotonicNow()) * 1000.0 + 0.999);
    if (leftMs < 0) leftMs = 0;
  }
}

}  // namespace zaq
