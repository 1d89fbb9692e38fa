// The sysop's screen model fed random output. Bytes are written as the door writes
// them; a byte FF starts a command instead: "M" row column moves the cursor and "C"
// foreground background sets the colours (each a signed byte, so off-screen places and
// odd colours come too), "N" is a line end, "H" hides the cursor, and FF FF writes
// the byte FF.
#include "console/screen_model.h"

#include <string>

#include "support/fuzz_support.h"
#include "text/code_page_437.h"

using namespace zaq;

namespace {

void requireSound(const ScreenModel& screen) {
  int row = screen.cursorRow(), column = screen.cursorColumn();
  fuzz::require(row >= 1 && row <= ScreenModel::rows, "the cursor is on a row of the screen");
  // On the status row text stops at the edge, so the cursor may stand just past it.
  int lastColumn = row == ScreenModel::rows ? ScreenModel::columns + 1 : ScreenModel::columns;
  fuzz::require(column >= 1 && column <= lastColumn, "the cursor is in a column of the screen");
  fuzz::require(screen.foreground() <= 31 && screen.background() <= 7, "colours are PC colours");
}

// Writes the text; from the scrolling rows, no text may reach the status row unless
// it clears the screen.
void writeText(ScreenModel& screen, const std::string& text) {
  if (text.empty()) return;
  bool statusRowKept =
      screen.cursorRow() < ScreenModel::rows && text.find('\x0c') == std::string::npos;
  std::string statusRow = screen.rowText(ScreenModel::rows);
  std::uint64_t version = screen.version();
  screen.write(text);
  fuzz::require(screen.version() > version, "a write is seen by the front end");
  if (statusRowKept)
    fuzz::require(screen.rowText(ScreenModel::rows) == statusRow,
                  "text never scrolls onto the status row");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScreenModel screen;
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0xFF || i + 1 == size) {
      text.push_back(static_cast<char>(data[i]));
      continue;
    }
    char command = static_cast<char>(data[++i]);
    if (command == '\xff') {
      text.push_back(command);
      continue;
    }
    writeText(screen, text);
    text.clear();
    auto argument = [&](std::size_t at) {
      return at < size ? static_cast<int>(static_cast<std::int8_t>(data[at])) : 0;
    };
    if (command == 'M') {
      int row = argument(i + 1), column = argument(i + 2);
      i += 2;
      bool onScreen =
          row >= 1 && row <= ScreenModel::rows && column >= 1 && column <= ScreenModel::columns;
      fuzz::require(fuzz::runsThrough([&] { screen.moveCursor(row, column); }) == onScreen,
                    "the cursor moves to every place on the screen and to no other");
    } else if (command == 'C') {
      screen.setColours(argument(i + 1), argument(i + 2));
      i += 2;
    } else if (command == 'N') {
      screen.newLine();
    } else if (command == 'H') {
      screen.hideCursor();
    }
    requireSound(screen);
  }
  writeText(screen, text);
  requireSound(screen);
  // Drawing reads every cell as a code page 437 glyph in its colours.
  for (int row = 1; row <= ScreenModel::rows; ++row)
    for (int column = 1; column <= ScreenModel::columns; ++column) {
      const ScreenCell& cell = screen.cell(row, column);
      fuzz::require(codePage437Glyph(cell.glyph) != 0, "every byte has a glyph");
      fuzz::require(cell.foreground <= 31 && cell.background <= 7, "cells hold PC colours");
    }
  return 0;
}
