// Notes to the sysop on standard error about a record the door could not keep (a log
// line that could not be written), so that its loss is said somewhere, and about a
// set-up failure of a door without a sysop screen. A note never goes down the
// caller's line: when standard error is the line, it is left out. While
// the sysop's screen is drawn on the terminal, notes wait until the screen has given
// the terminal back, and then stand below the door's last screen. Control characters
// in a note are written as '?', as in the call log.
#pragma once

#include <string_view>

namespace zaq {

// The program a note names at its start: "zaqreader" unless the program says otherwise
// (zaqnews does, once, before anything is logged).
void setNoteProgramName(std::string_view name);

// One line: "zaqreader: " + why + "; record lost: " + record. `why` names the file and
// the reason ("ERRORS.DOR: No space left on device").
void noteLostRecord(std::string_view why, std::string_view record);

// One line: "zaqreader: " + text, for a door without a sysop screen, whose set-up
// failures would otherwise end it with nothing said.
void noteSetUpFailure(std::string_view text);

// The caller's line is the door's standard input and output (a STDIO line), whether
// or not the line has been set up yet.
void setCallerOnStandardIo(bool onStandardIo);

// The sysop's screen has taken the terminal over; given back, the held notes are written.
void holdSysopNotes();
void releaseSysopNotes();

// Forgets the held notes and where the caller's line is, as at the start.
void resetSysopNotes();

}  // namespace zaq
