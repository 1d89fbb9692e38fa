// The socket plumbing of a telnet line, as small verbs that know no protocol: listen on
// the address a TELNET: line names, take the next connection. Each failure names the
// address and the system's reason.
#pragma once

#include <string>

#include "core/line_name.h"
#include "platform/owned_fd.h"

namespace zaq {

// A non-blocking socket listening on the address of a telnet line name, for one
// connection at a time. Failure 64 when it cannot: "cannot listen on HOST port PORT:
// the reason".
OwnedFd listenOn(const LineName& address);

// The next connection waiting on the listening socket, non-blocking; -1 when none is
// waiting now.
int acceptConnection(int listening);

// Why the door could not listen on the line's address now (bound and released at
// once), empty when it could.
std::string listenProblem(const LineName& address);

}  // namespace zaq
