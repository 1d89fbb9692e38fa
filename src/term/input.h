// Line input from the local keyboard and the caller, the carrier check, the wait
// between passes, and the three ways the door ends.
#pragma once

#include <string>

namespace zaq {

struct InputState {
  std::string lineBuffer;
  std::string typeAhead;
  double inactivityDeadline = 0;  // door time (see time_of_day.h), seconds
};

extern InputState inputState;

std::string readLine();

// A line typed on the local keyboard only, echoed locally (the F8 answer).
std::string readKeyboardLine();

// A wait with no deadline of its own sleeps this long at most, until something wakes it.
inline constexpr int longestPauseMs = 86'400'000;

// One pass of a wait loop: the polling point, then a pause until a key, a received
// byte, a hang-up or the first whole second past *deadline (a door time; none when
// null), whichever comes first; a line that must look at its carrier now and then
// cuts it shorter.
void waitOnePass(const double* deadline);

// The farewell, then closeEverything; throws DoorEnded (the other ways out are
// carrier.h's).
[[noreturn]] void returnToBbs();

}  // namespace zaq
