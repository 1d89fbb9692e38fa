// The decisions that complete set-up: the caller's name split, the speed lock, whether
// the call is local, and opening the line at the caller's speed and format. The call
// runs them in order between its other steps (call/call.cpp).
#pragma once

#include <string>

#include "core/door_state.h"

namespace zaq {

// First and last name from the caller's name; failure 63 without a blank.
void splitCallerName();
// A speed locked on the command line replaces the caller's speed, unless that is 0.
void applySpeedLock();
// A caller named SYSOP becomes the sysop (local when the line has no carrier); a
// speed below 1 means the caller is at the local keyboard.
void decideLocalMode();
// Item 4 COM0: local mode, announced on the sysop's screen.
void enterLocalWorkstationMode();
void openRemoteLink();
// The call log's "call start" line: caller, drop file and kind, line and speed, or
// local and why.
void logCallStart();

}  // namespace zaq
