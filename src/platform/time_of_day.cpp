// The clock readings: time of day, date, and door time across midnight.
#include "platform/time_of_day.h"

#include <cmath>

#include "core/wall_time_text.h"
#include "platform/platform.h"

namespace zaq {

namespace {
double startMonotonic = 0;
int startSecondOfDay = 0;
// The last door time worked out, and the clock reading and tick it came from.
bool doorTimeKnown = false;
WallTime doorTimeWall;
std::int64_t doorTimeTick = -1;
double lastDoorTime = 0;

int secondOfDay(const WallTime& t) { return t.hour * 3600 + t.minute * 60 + t.second; }
}  // namespace

int secondsSinceMidnight() { return secondOfDay(platform.clock->now()); }

void startClockDays() {
  startMonotonic = platform.clock->monotonicSeconds();
  startSecondOfDay = secondsSinceMidnight();
  doorTimeKnown = false;
}

// The midnights passed are the whole days by which the start's time of day plus the
// elapsed monotonic time runs ahead of the clock reading now; rounding keeps a clock
// that is set or drifts by less than half a day from counting a day. A clock set back
// across midnight gives -1 days, so door time goes back only as far as the clock did.
// Every output asks for it: within the same tick of the clock, and while the clock
// shows the same date and second, the answer is the last one, and the monotonic clock
// is not read.
double doorTime() {
  const std::int64_t tick = platform.clock->tick();
  if (doorTimeKnown && tick >= 0 && tick == doorTimeTick) return lastDoorTime;
  doorTimeTick = tick;
  const WallTime wall = platform.clock->now();
  if (doorTimeKnown && wall == doorTimeWall) return lastDoorTime;
  int now = secondOfDay(wall);
  double elapsed = platform.clock->monotonicSeconds() - startMonotonic;
  double days = std::round((startSecondOfDay + elapsed - now) / 86400.0);
  doorTimeKnown = true;
  doorTimeWall = wall;
  lastDoorTime = now + days * 86400.0;
  return lastDoorTime;
}

std::string dateText() { return wallTimeText(platform.clock->now(), WallTimeForm::DosDate); }

std::string timeText() { return wallTimeText(platform.clock->now(), WallTimeForm::Clock); }

}  // namespace zaq
