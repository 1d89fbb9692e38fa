#include "term/terminal_state.h"

#include "core/door_state.h"
#include "platform/platform.h"

namespace zaq {

TerminalState terminalState;

bool callerConnected() { return !callerRecord.localMode && lineIsOpen(); }

}  // namespace zaq
