// The line of COM0, of a name the door does not know and of a descriptor that cannot
// serve: opening it fails, its registers read no carrier, and what is written to it
// goes nowhere.
#pragma once

#include <memory>
#include <string>

#include "platform/remote_link.h"

namespace zaq {

// Opening fails with code 64 and `reason`; with tellSysop the failure also asks for
// the reason on the sysop's screen (DoorFailure::screenText).
std::unique_ptr<RemoteLink> makeFailingLine(std::string reason, bool tellSysop = true);

}  // namespace zaq
