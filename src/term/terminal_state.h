// The program-wide output state: position for the next print, the current colours,
// whether ANSI colour is on.
#pragma once

#include <cstdint>

#include "core/door_state.h"
#include "platform/platform.h"

namespace zaq {

// Colours in ANSI numbers 0..7; bright and blink are 1 for on.
struct TextStyle {
  int foreground = 0;
  int background = 0;
  int bright = 0;
  int blink = 0;
  bool operator==(const TextStyle&) const = default;
};

struct TerminalState {
  std::int16_t cursorRow = 0;     // 0 = no positioning
  std::int16_t cursorColumn = 0;  // 0 = no positioning
  TextStyle textStyle;
  bool ansiColour = false;
  bool sendLineFeeds = false;  // set on by set-up; a LF follows each CR sent to the caller
};

extern TerminalState terminalState;

// A remote call whose line set-up has opened: what the caller gets and types goes
// over the line. Inline: every output asks.
inline bool callerConnected() { return !callerRecord.localMode && lineIsOpen(); }

}  // namespace zaq
