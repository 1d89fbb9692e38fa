// The line on a descriptor the door inherited from its BBS host, named SOCKET:N: a
// connected socket is the caller's telnet connection (the host has accepted it, so
// the door does not listen), a terminal is run as a STDIO line on that descriptor.
#pragma once

#include <memory>
#include <string>

#include "core/line_name.h"
#include "platform/remote_link.h"

namespace zaq {

// name is a SOCKET:N line name. Descriptors 0 and 1 that are terminals are the door's
// standard input and output, as with STDIO. An N that is no descriptor number, and a
// descriptor that is not open or neither a socket nor a terminal, give a line whose
// opening fails and says why. sendTimeoutMs is the line's send time-out (failure 24).
std::unique_ptr<RemoteLink> makeInheritedLine(const LineName& name,
                                              int sendTimeoutMs = defaultSendTimeoutMs);

}  // namespace zaq
