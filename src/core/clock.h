// The clock and the one place where the door sleeps.
//
// Abstract so it can be replaced by a settable clock in tests; the real one
// (system_clock.cpp) reads the local time of day and CLOCK_MONOTONIC and sleeps in poll().
#pragma once

#include <cstdint>
#include <vector>

namespace zaq {

struct WallTime {
  int year = 2000, month = 1, day = 1;   // calendar date
  int hour = 0, minute = 0, second = 0;  // time of day, 24-hour
  bool operator==(const WallTime&) const = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual WallTime now() = 0;
  // Seconds from an arbitrary origin, never set back.
  virtual double monotonicSeconds() = 0;
  // A reading that stays the same only while now() shows the same time: the door reads
  // the time after every output, and while the tick has not moved it needs no more.
  // -1 for a clock that cannot tell (every reading then asks now()).
  virtual std::int64_t tick() { return -1; }
  // Whether tick() is the coarse monotonic clock in nanoseconds (the real clock's is):
  // the checks after an output then read that clock once, for the carrier's look and
  // the time checks together.
  bool tickIsCoarseMonotonic() const { return tickIsCoarseMonotonic_; }
  // Milliseconds until now() shows a second after the one it showed last (the one a
  // wait has judged its deadline by): up to 1000, 0 when it does already, and a clock
  // that reads a coarse time adds its tick.
  virtual int millisecondsToNextSecond() = 0;
  // Sleeps until one of the descriptors is readable or hung up, or timeoutMs has passed.
  virtual void pause(const std::vector<int>& fds, int timeoutMs) = 0;

 protected:
  bool tickIsCoarseMonotonic_ = false;
};

}  // namespace zaq
