// The one error trap and its log ERRORS.DOR.
#pragma once

#include <string>

namespace zaq {

// Takes a failure code (setupStage says where it happened). Returns when the door is
// to continue at the main menu; otherwise ends the door (throws DoorEnded) or, for a
// Q at the page prompt, throws ReturnToMenu.
void handleError(int failureCode);

// The log record without its line end: "Error > 62 File >ZAQ Reader Date >mm-dd-yyyy hh:mm:ss".
std::string logRecord(int failureCode);

}  // namespace zaq
