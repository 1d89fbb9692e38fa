// ANSI colour and cursor control for the caller, PC colours for the local screen.
// applyColour sets the local colours and produces the caller's colour sequence; the
// output operation takes the sequence as bytes so that one output is one write.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "term/terminal_state.h"

namespace zaq {

// ANSI colour number (+8 bright, +16 blink) to PC colour number: bits 0 and 2 swapped.
extern const std::array<int, 32> colourTranslation;

inline constexpr std::string_view resetSequence = "\x1b[0m";

// Sets the local colours from style and updates style as the door's colour rules say.
// Returns the caller's colour sequence (empty when localOnly), which the output
// operation sends together with the rest of its bytes; it stays valid until the next
// call.
std::string_view applyColour(TextStyle& style, bool localOnly);

// Adds ESC [row;columnH to the end of `to` (an output's bytes), building no string of its own.
void appendPositionSequence(std::string& to, int row, int column);

}  // namespace zaq
