// The caller's time limit: the deadline set from DOOR.DEF's minutes, the check after
// every output, and the minutes-remaining warning shortly before the end. Deadlines
// are door times, so a limit running past midnight still ends the call. A chat pauses
// the limit: the seconds left stand still until it ends, and the deadline is then set
// again from them.
#include "sysop/time_limit.h"

#include <cmath>
#include <string>

#include "core/door_state.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "term/carrier.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq {

TimeLimit timeLimit;

void startTimeLimit() {
  timeLimit.deadline = doorTime() + doorConfig.doorMinutes * 60.0;
  timeLimit.started = true;
  terminalState.ansiColour = callerRecord.graphicsMode == 2;
  armTimeWarning();
}

namespace {

// The end of a call whose time is over, and the warning: apart from the checks after
// every output, which pass them by nearly always. Cold: laid out away from them.
[[gnu::cold, noreturn]] void endForTimeLimit() {
  std::string minutes = numberText(doorConfig.doorMinutes);
  if (minutes.front() == ' ') minutes.erase(0, 1);
  logCallEnd(timeLimit.setBySysop
                 ? "forced off by the sysop (the time set with F8 ran out)"
                 : "time limit of " + minutes + (minutes == "1" ? " minute" : " minutes"));
  writeTextWithoutTimeChecks("TIME LIMIT EXCEEDED!", true);
  endDoor();
}

[[gnu::cold]] void warnOfTime(double minutesLeft) {
  if (callerConnected()) platform.line->send("\x07\r");
  // Updated before the warning's own output, which runs this check again.
  timeLimit.warnMinutes = minutesLeft;
  timeLimit.warningArmed = false;
  writeText("** YOU HAVE" + numberText(minutesLeft) + " MINUTES REMAINING!! **", true);
}

}  // namespace

void checkTimeLimit(double now) {
  // The deadline's own second is the caller's.
  if (timeLimit.started && secondsLeftAt(now) < 0) endForTimeLimit();
}

void checkTimeWarning(double now) {
  if (!timeLimit.warningArmed || !timeLimit.started) return;
  double left = secondsLeftAt(now);
  if (left >= 180) return;
  double minutesLeft = std::floor(left / 60);
  if (minutesLeft < timeLimit.warnMinutes) warnOfTime(minutesLeft);
}

void armTimeWarning() {
  timeLimit.warningArmed = true;
  timeLimitChanged();
}

double secondsLeftAt(double now) {
  return timeLimit.paused ? timeLimit.pausedSecondsLeft : timeLimit.deadline - now;
}

double secondsLeft() { return secondsLeftAt(doorTime()); }

void setSecondsLeft(double seconds) {
  if (timeLimit.paused)
    timeLimit.pausedSecondsLeft = seconds;
  else
    timeLimit.deadline = doorTime() + seconds;
  timeLimitChanged();
}

void pauseTimeLimit() {
  timeLimit.pausedSecondsLeft = secondsLeft();
  timeLimit.paused = true;
  timeLimitChanged();
}

void resumeTimeLimit() {
  timeLimit.paused = false;
  timeLimit.deadline = doorTime() + timeLimit.pausedSecondsLeft;
  timeLimitChanged();
}

}  // namespace zaq
