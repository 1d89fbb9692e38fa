// Every record that a call changes, in one list, and the one reset that gives the next
// call (or the next test) the state of a fresh program:
//
//   doorConfig, callerRecord, setupStage   core/door_state.h
//   DOOR.DEF as this run read it           setup/door_def.h
//   endSignal                        platform/end_signals.h
//   openFiles, callLog, the sysop notes    files/open_files.h, call_log.h, sysop_notes.h
//   terminalState, callerCharset,          term/terminal_state.h, caller_charset.h,
//   callerScreen, inputState               caller_screen.h, input.h
//   timeLimit, the hot keys                sysop/time_limit.h, hot_keys.h
//   readerState, newsViewState             reader/reader.h, news_view.h
//
// The door time's start (platform/time_of_day.h) is set by startClockDays, which needs
// the clock installed first. Not a call's state, so never reset here: the Platform
// record (the services main or a test installs), the program name the sysop notes
// give (set by zaqnews), the output checks (the hooks of
// installCallHooks), the line set-up made (setup/line_choice.cpp, kept until the next
// one), the end signals' wake pipe and the terminals kept for restore (the process's),
// and the caches that only spare work (the code page 437 tables, the colour sequence,
// the output and wait buffers).
#pragma once

namespace zaq {

void resetCallState();

}  // namespace zaq
