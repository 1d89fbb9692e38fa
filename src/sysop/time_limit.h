// The caller's time in the door: the deadline, its check after every output, and the
// minutes-remaining warning.
#pragma once

namespace zaq {

struct TimeLimit {
  double deadline = 0;  // door time, seconds
  bool started = false;
  double warnMinutes = 5;
  bool warningArmed = false;
};

extern TimeLimit timeLimit;

void startTimeLimit();
void checkTimeLimit();
void checkTimeWarning();
// Arms the warning (at every startTimeLimit and every F8 answer).
void armTimeWarning();

}  // namespace zaq
