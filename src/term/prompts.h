// Screen pieces that the reader and the error trap both show: a text placed at a row
// and column, and the page prompt.
#pragma once

#include <string_view>

namespace zaq {

// A text at a position, with a line end unless the screen asks for none.
void placedText(int row, int column, std::string_view text, bool lineEnd = true);

// "PRESS (C)ONTINUE OR (Q)UIT" on row 24 (with --screen on the caller's last row,
// centred), asked until C or Q: returns for C; Q throws ReturnToMenu.
void pagePrompt();

}  // namespace zaq
