// The real clock: the local time of day from the system calendar, CLOCK_MONOTONIC for
// intervals, and poll() on the door's descriptors as its one way of sleeping.
#pragma once

#include <poll.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <vector>

#include "core/clock.h"

namespace zaq {

// The local time of a moment in seconds since 1970; none for one beyond the calendar.
std::optional<WallTime> localWallTime(std::int64_t seconds);

// Seconds on CLOCK_MONOTONIC, for the lines' own send time-outs too.
double monotonicNow();
// The same clock as the kernel last ticked it (up to a tick behind), cheaper to read:
// for what runs after every output and needs no finer time.
double coarseMonotonicNow();
// The same in whole nanoseconds, for a due test that needs no conversion; inline, as
// the checks after every output read it.
inline std::int64_t coarseMonotonicNs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

class SystemClock : public Clock {
 public:
  SystemClock() { tickIsCoarseMonotonic_ = true; }
  WallTime now() override;
  double monotonicSeconds() override;
  // coarseMonotonicNs(): the coarse wall clock that now() reads moves on the same
  // kernel tick (a clock set between two ticks shows at the next).
  std::int64_t tick() override { return coarseMonotonicNs(); }
  int millisecondsToNextSecond() override;
  // Returns early when a descriptor is readable or hung up, or when an end signal or a
  // resized terminal (wakeSleepsOnResize) has come; any other signal cuts the
  // sleep short only to resume it for the time left.
  void pause(const std::vector<int>& fds, int timeoutMs) override;

 private:
  WallTime shown_;                // the time of day of second shownSecond_ of the calendar
  std::time_t shownSecond_ = -1;  // none yet: no clock reads the second before 1970
  int tickMs_ = -1;               // the coarse clock's tick in whole milliseconds; not asked yet
  std::vector<pollfd>
      watched_;  // kept from one pause to the next, so that a wait allocates nothing
};

}  // namespace zaq
