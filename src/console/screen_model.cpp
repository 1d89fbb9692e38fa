// Screen model: rows 1 to 24 wrap and scroll like a PC text screen; row 25 holds the
// status line and never scrolls (text running past its column 80 is cut).
#include "console/screen_model.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "core/failure.h"

namespace zaq {

namespace {
constexpr unsigned char formFeed = 12;
constexpr unsigned char carriageReturn = 13;
constexpr unsigned char cursorLeft = 29;
constexpr int scrollingRows = 24;
constexpr ScreenCell blank{};

void checkCell(int row, int column) {
  if (row < 1 || row > ScreenModel::rows || column < 1 || column > ScreenModel::columns)
    throw std::out_of_range("no cell at row " + std::to_string(row) + ", column " +
                            std::to_string(column));
}
}  // namespace

ScreenModel::ScreenModel() {}

std::vector<ScreenCell>& ScreenModel::cells() {
  if (cells_.empty()) cells_.assign(rows * columns, blank);
  return cells_;
}

void ScreenModel::write(std::string_view bytes) {
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte == formFeed) {
      for (auto& cell : cells())
        cell = ScreenCell{' ', static_cast<std::uint8_t>(foreground_),
                          static_cast<std::uint8_t>(background_)};
      cursorRow_ = 1;
      cursorColumn_ = 1;
    } else if (byte == carriageReturn) {
      newLine();
    } else if (byte == cursorLeft) {
      if (cursorColumn_ > 1) --cursorColumn_;
    } else {
      put(byte);
    }
  }
  ++version_;
}

void ScreenModel::put(unsigned char glyph) {
  if (cursorColumn_ > columns) {  // only on row 25, where nothing wraps
    return;
  }
  cells()[(cursorRow_ - 1) * columns + cursorColumn_ - 1] = ScreenCell{
      glyph, static_cast<std::uint8_t>(foreground_), static_cast<std::uint8_t>(background_)};
  ++cursorColumn_;
  if (cursorColumn_ > columns && cursorRow_ <= scrollingRows) newLine();
}

void ScreenModel::newLine() {
  cursorColumn_ = 1;
  if (cursorRow_ > scrollingRows) {
    // the status row: stays where it is
  } else if (cursorRow_ == scrollingRows) {
    scrollUp();
  } else {
    ++cursorRow_;
  }
  ++version_;
}

void ScreenModel::scrollUp() {
  auto& all = cells();
  const auto bottomRow = all.begin() + (scrollingRows - 1) * columns;
  std::copy(all.begin() + columns, bottomRow + columns, all.begin());
  std::fill(bottomRow, bottomRow + columns,
            ScreenCell{' ', static_cast<std::uint8_t>(foreground_),
                       static_cast<std::uint8_t>(background_)});
}

void ScreenModel::moveCursor(int row, int column) {
  if (row < 1 || row > rows || column < 1 || column > columns)
    throw DoorFailure(code::IllegalFunctionCall, "cursor position row " + std::to_string(row) +
                                                     ", column " + std::to_string(column) +
                                                     " is off the 80x25 screen");
  cursorRow_ = row;
  cursorColumn_ = column;
  ++version_;
}

void ScreenModel::hideCursor() {
  cursorHidden_ = true;
  ++version_;
}

void ScreenModel::setColours(int foreground, int background) {
  foreground_ = foreground & 31;
  background_ = background & 7;
}

const ScreenCell& ScreenModel::cell(int row, int column) const {
  checkCell(row, column);
  return cells_.empty() ? blank : cells_[(row - 1) * columns + column - 1];
}

std::string ScreenModel::rowText(int row) const {
  checkCell(row, 1);
  std::string text;
  for (int column = 1; column <= columns; ++column)
    text.push_back(static_cast<char>(cell(row, column).glyph));
  return text;
}

}  // namespace zaq
