// The one error trap and its log ERRORS.DOR.
#pragma once

#include <string>

namespace zaq {

// Takes a failure code (setupStage says where it happened) and its cause in plain
// words (DoorFailure::what), which goes to the call log with the message shown. Returns
// when the door is to continue at the main menu; otherwise ends the door (throws
// DoorEnded) or, for a Q at the page prompt, throws ReturnToMenu.
void handleError(int failureCode, const std::string& cause = "");

// The log record without its line end: "Error > 62 File >ZAQ Reader Date >mm-dd-yyyy hh:mm:ss".
std::string logRecord(int failureCode);

}  // namespace zaq
