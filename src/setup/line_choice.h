// Making the line of a call from its name, and installing it as platform.line.
#pragma once

#include <memory>
#include <string>

#include "platform/remote_link.h"

namespace zaq {

// The line that DOOR.DEF item 4 names; opening it may still fail. A send to it waits
// sendTimeoutMs for the caller to take anything before it is failure 24.
std::unique_ptr<RemoteLink> makeRemoteLink(const LineName& name,
                                           int sendTimeoutMs = defaultSendTimeoutMs);

// Makes platform.line the line of that name, with doorConfig's send time-out,
// owned here until the next one.
// main installs it as platform.connectLine; tests keep their own line.
void connectRemoteLink(const LineName& name);

// Opens platform.line with the configuration text spec ("COM1:19200,N,8,1,CS,DS,CD").
// A TELNET: line that connectRemoteLink made first waits for its caller
// (setup/telnet_wait.h). Throws DoorFailure when the line cannot be opened.
void openCallLine(const std::string& spec);

}  // namespace zaq
