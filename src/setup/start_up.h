// Start-up: the command line, DOOR.DEF, the UART register addresses and the drop-file
// kind; then the drop file's reader (setup/drop_files.h) fills the first fields of the
// caller's record.
#pragma once

#include <optional>
#include <string>

#include "core/door_state.h"
#include "setup/command_line.h"

namespace zaq {

// commandTail: the text after the program name (blanks trimmed and upper-cased here).
void scanCommandLine(const std::string& commandTail);
// The text after the command tail's first "/C=" (in any letter case), at most five
// characters: the speed /C= locks. Nothing without "/C=".
std::optional<std::string> lockedSpeedText(const std::string& commandTail);
void chooseRegisterAddresses();

// What the host's options replace: DOOR.DEF's drop file and line, and the lines' send
// time-out.
void applyHostOptions(const CommandLine& commandLine);

// Makes the door's directory (--door-dir) the current one. A relative --drop-file is
// the host's path, so it is made absolute against the directory the door started
// in first. A message when the directory cannot be entered, else "".
std::string enterDoorDirectory(CommandLine& commandLine);

// Whether the caller's line is the door's own standard input or output (STDIO, or
// descriptor 0 or 1 by SOCKET:N or DOOR32.SYS), so that no sysop's screen is drawn
// there. Looks ahead at DOOR.DEF's record and the drop file; start-up reports their
// failures, so an unreadable file here just means no.
bool callerOnStandardIo(const CommandLine& commandLine);

// The whole start-up sequence, ending with the drop file's reader.
void startUp(const CommandLine& commandLine);

}  // namespace zaq
