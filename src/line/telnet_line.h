// The line over a telnet connection, named in DOOR.DEF item 4 as "TELNET:...".
#pragma once

#include <memory>
#include <string>

#include "platform/remote_link.h"

namespace zaq {

std::unique_ptr<RemoteLink> makeTelnetLine(const std::string& comPort);

// Why the door could not listen on the address of the line name now (bound and
// released at once), empty when it could.
std::string telnetListenProblem(const std::string& comPort);

// As makeTelnetLine, with the time a send may wait for the caller to take anything
// before it is failure 24 (normally defaultSendTimeoutMs).
std::unique_ptr<RemoteLink> makeTelnetLine(const std::string& comPort, int sendTimeoutMs);

// The line over a caller already connected on the stream socket `connection`, which
// the line owns from then on (and makes non-blocking): opening it starts the telnet
// negotiation at once instead of listening.
std::unique_ptr<RemoteLink> makeTelnetLineOnConnection(int connection, int sendTimeoutMs = defaultSendTimeoutMs);

}  // namespace zaq
