// Whether terminfo knows the sysop's terminal. A file of its own: terminfo's header
// defines macros (columns, lines) that clash with ordinary names.
#pragma once

namespace zaq {

// Whether terminfo knows the terminal type of standard output. Asked before curses is
// started, since newterm() fails on an unknown type too but keeps memory it never
// gives back.
bool terminalTypeKnown();

}  // namespace zaq
