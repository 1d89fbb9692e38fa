// Choosing the local console at start: the curses front end on the sysop's terminal,
// or the headless one when the door has no terminal or its standard input and output
// carry the caller's line.
#pragma once

#include <memory>

#include "platform/local_console.h"

namespace zaq {

// The curses console when standard input and output are a terminal and the line is
// not STDIO (and curses can drive that terminal), the headless console otherwise. A
// terminal curses cannot drive (TERM unset or unknown) is said once on standard error
// and in the call log.
std::unique_ptr<LocalConsole> makeLocalConsole(bool callerOnStandardIo);

}  // namespace zaq
