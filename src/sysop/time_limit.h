// The caller's time in the door: the deadline, its check after every output, the
// minutes-remaining warning, and the pause while the sysop chats.
#pragma once

namespace zaq {

struct TimeLimit {
  double deadline = 0;  // door time, seconds
  bool started = false;
  double warnMinutes = 5;
  bool warningArmed = false;
  bool setBySysop = false;  // the sysop's F8 answer set the time left
  // While paused (a chat) the caller's clock stands still at pausedSecondsLeft, and the
  // checks use that instead of the deadline.
  bool paused = false;
  double pausedSecondsLeft = 0;
};

extern TimeLimit timeLimit;

void startTimeLimit();
// The end-of-output time checks; now is the door time of that output.
void checkTimeLimit(double now);
void checkTimeWarning(double now);
// Arms the warning (at every startTimeLimit and every F8 answer).
void armTimeWarning();

// The caller's seconds left (negative once the time is over), now or at the door time now.
double secondsLeft();
double secondsLeftAt(double now);
// Gives the caller this many seconds from now; while paused, from the end of the pause.
void setSecondsLeft(double seconds);
// Stops the caller's clock; resuming sets the deadline the paused time from now.
void pauseTimeLimit();
void resumeTimeLimit();

}  // namespace zaq
