// Set-up's wait for the caller of a TELNET: line: listen on its address, take the first
// caller whose client stays through the negotiation, then stop listening, so that a
// second caller is refused. A connection that closes before its client has answered the
// door's offers or typed anything (a port scanner, a probe) is no caller: the door
// listens on. Between passes the sysop's hot keys stay live; an end signal (Ctrl-C at
// the sysop's terminal) ends the door, and so does the inactivity time-out of DOOR.DEF
// when nobody calls, each with its call-log line.
#pragma once

#include "core/line_name.h"
#include "line/telnet_line.h"

namespace zaq {

// Failure 64 when the name has no port from 1 to 65535 or the door cannot listen.
void waitForTelnetCaller(const LineName& address, TelnetLine& line);

// The same on `listening`, a socket already listening on the address (which the wait
// closes when it ends).
void waitForTelnetCaller(const LineName& address, int listening, TelnetLine& line);

}  // namespace zaq
