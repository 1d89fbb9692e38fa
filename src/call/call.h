// One call from start to return: the hooks the lower layers run, set-up, the title and
// the main-menu loop with its error trap. Besides the trap, this is the one place that
// catches the door's failures.
#pragma once

#include <string>

namespace zaq {

// Installs the polling point and the end-of-output checks (carrier, time limit, time
// warning) on the platform and the output.
void installCallHooks();

// The end of set-up: the caller's name split, the speed lock, local mode decided, the
// line opened at the caller's speed and format, the caller's time started, the status
// line, then the colour question and the title. Does not return: the title screen
// leads to the main menu.
[[noreturn]] void finishSetup();

// The main-menu loop: runs showMainMenu forever, taking the Q answer and the error
// trap's main-menu outcome at its head. firstFailure is a failure caught during
// set-up (0 for none), handled before the first menu.
[[noreturn]] void runMainMenuLoop(int firstFailure);

// commandTail: the words after the program name, joined by blanks. Start-up and
// finishing set-up, then the main-menu loop; set-up's failure goes to the trap there.
// Ends by throwing DoorEnded.
[[noreturn]] void runCall(const std::string& commandTail);

}  // namespace zaq
