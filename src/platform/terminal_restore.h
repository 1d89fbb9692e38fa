// Putting terminals back as they were found when the door ends some other way than
// through its owners' own clean-up: std::exit, a crash signal, or a second end signal.
#pragma once

#include <termios.h>

#include <string_view>

namespace zaq {

// Remembers the settings to give the terminal at fd back. Installs, once, the exit
// handler and the signal handlers that do it; called before the terminal is changed.
// Returns a slot for forgetRestore, or -1 when no slot is free (nothing is then restored).
int keepForRestore(int fd, const termios& settings);

// Bytes to write to writeFd before the settings are put back (the sequences that leave
// a full-screen mode, known once it has been entered). Longer than 255 bytes: none.
void addRestoreFarewell(int slot, int writeFd, std::string_view farewell);

// Puts back every terminal still kept; safe in a signal handler.
void restoreKeptTerminals();

// The owner has put the terminal back itself.
void forgetRestore(int slot);

}  // namespace zaq
