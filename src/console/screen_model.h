// The sysop's local screen as 25 rows of 80 cells, each a code page 437 byte and a
// PC colour attribute, with a cursor. Door output lands only here; the front ends
// draw it, so no byte a caller sends can reach the sysop's terminal raw.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zaq {

struct ScreenCell {
  unsigned char glyph = ' ';
  std::uint8_t foreground = 7;  // PC colour 0..31 (16..31 blinking)
  std::uint8_t background = 0;  // PC colour 0..7
};

class ScreenModel {
 public:
  static constexpr int rows = 25;
  static constexpr int columns = 80;

  ScreenModel();

  // Bytes at the cursor: 12 clears and homes, 29 moves left, 13 starts a new line,
  // every other byte is a glyph. Rows 1 to 24 scroll; row 25 keeps the status line.
  void write(std::string_view bytes);
  void newLine();
  // Rows 1..25, columns 1..80; outside that is failure 5.
  void moveCursor(int row, int column);
  void hideCursor();
  void setColours(int foreground, int background);

  const ScreenCell& cell(int row, int column) const;  // 1-based
  // The glyphs of one row (1-based) as 80 bytes.
  std::string rowText(int row) const;
  int cursorRow() const { return cursorRow_; }
  int cursorColumn() const { return cursorColumn_; }
  bool cursorHidden() const { return cursorHidden_; }
  int foreground() const { return foreground_; }
  int background() const { return background_; }
  // Bumped on every change, so a front end can tell when to redraw.
  std::uint64_t version() const { return version_; }

 private:
  void put(unsigned char glyph);
  void scrollUp();
  // The cells row by row, made blank at their first change: a console that never draws
  // into its model (the headless one) keeps 6,000 bytes less in each door.
  std::vector<ScreenCell>& cells();

  std::vector<ScreenCell> cells_;  // empty while every cell is blank
  int cursorRow_ = 1, cursorColumn_ = 1;
  bool cursorHidden_ = false;
  int foreground_ = 7, background_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace zaq
