#include "term/terminal_state.h"

namespace zaq {

TerminalState terminalState;

}  // namespace zaq
