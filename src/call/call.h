// One call from start to return: the hooks the lower layers run, set-up, the title and
// the main-menu loop with its error trap. Besides the trap, this is the one place that
// catches the door's failures.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "setup/command_line.h"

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
// set-up (0 for none) with its cause, handled before the first menu.
[[noreturn]] void runMainMenuLoop(int firstFailure, const std::string& firstCause = "");

// The command line read before anything of a call: --help and --version are printed
// on standard output and a wrong option (or a door directory that cannot be entered)
// as one line on standard error, and the exit status for them (0, 2) is given, with
// no call; so is --check's (0, 1), after the set-up check of DOOR.DEF, the drop file,
// the line, the files the door appends to and the menu's bulletins. Otherwise the
// door directory is the current one now, and nothing is given.
std::optional<int> takeCommandLine(const std::vector<std::string>& words, CommandLine& commandLine);

// Start-up with the command line (its tail and the host's options) and finishing
// set-up, then the main-menu loop; set-up's failure goes to the trap there. Ends by
// throwing DoorEnded.
[[noreturn]] void runCall(const CommandLine& commandLine);

}  // namespace zaq
