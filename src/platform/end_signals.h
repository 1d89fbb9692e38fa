// SIGHUP and SIGTERM (a BBS dropping the node) and SIGINT (Ctrl-C at the sysop's
// terminal): the first one is taken as the caller hanging up, so the door ends the
// call as for a lost carrier, with its files closed and the terminals restored. A
// second one ends the door at once.
#pragma once

#include <csignal>

namespace zaq {

// Set by the first end signal (or by a test). The carrier check then ends the call,
// waits stop sleeping and the lines stop waiting for the caller to take bytes.
extern volatile sig_atomic_t hangUpRequested;

// Installs the handlers for the three signals, once.
void installEndSignalHandlers();

}  // namespace zaq
