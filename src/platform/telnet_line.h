// The line over a telnet connection, named in DOOR.DEF item 4 as "TELNET:...".
#pragma once

#include <memory>
#include <string>

#include "platform/remote_link.h"

namespace zaq {

std::unique_ptr<RemoteLink> makeTelnetLine(const std::string& comPort);

}  // namespace zaq
