// The door's last screen as plain text for the sysop's terminal, printed once curses
// has given the terminal back, so that what the door showed last stays in view. It is
// written in the terminal's own character set, with ASCII look-alikes for what that
// set lacks, and never holds a control byte: no C0 or C1 control, no DEL.
#pragma once

#include <string>

#include "console/screen_model.h"

namespace zaq {

// The rows up to the last one with anything on it, trailing blanks cut, each ended by
// a line feed. `codeset` is the character set's name as nl_langinfo(CODESET) gives it
// ("UTF-8", "ISO-8859-1", "ANSI_X3.4-1968"). Outside UTF-8 no byte 0x80 to 0x9F is
// used, since an 8-bit terminal takes those as controls (0x9B as CSI, 0x9D as OSC).
std::string lastScreenText(const ScreenModel& model, const std::string& codeset);

}  // namespace zaq
