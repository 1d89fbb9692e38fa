// SIGHUP and SIGTERM (a BBS dropping the node) and SIGINT (Ctrl-C at the sysop's
// terminal): the first one is taken as the caller hanging up, so the door ends the
// call as for a lost carrier, with its files closed and the terminals restored. A
// second one ends the door at once.
//
// Every sleep of the door goes through sleepUnlessEnded. The handler also writes a
// byte to a pipe that each sleep watches, so a signal that lands after the last look
// at the flag and before the sleep still ends the sleep at once.
#pragma once

#include <poll.h>

#include <csignal>
#include <string>

namespace zaq {

// The number of the first end signal (set by a test too), 0 before one. The carrier
// check then ends the call, waits stop sleeping and the lines stop waiting for the
// caller to take bytes.
extern volatile sig_atomic_t endSignal;

// "SIGHUP", "SIGTERM", "SIGINT" for the call log.
std::string endSignalName(int signalNumber);

// Installs the handlers for the three signals, once.
void installEndSignalHandlers();

// Makes a resized terminal (SIGWINCH) end a sleep too, so that the sysop's screen is
// drawn again at its new size at once: the handler installed until now (curses's) still
// runs first. After installEndSignalHandlers.
void wakeSleepsOnResize();

// poll() on the descriptors for at most timeoutMs (-1: no limit), returning at once
// when an end signal has come or comes meanwhile (then 0, with no revents), or a resize
// after wakeSleepsOnResize (0 when nothing else is ready). Otherwise what poll()
// returns; -1 with EINTR for any other signal.
int sleepUnlessEnded(pollfd* fds, nfds_t count, int timeoutMs);

}  // namespace zaq
