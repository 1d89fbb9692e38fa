// The local console on the sysop's terminal, through ncursesw: the screen model drawn
// in its PC colours and code page 437 glyphs whenever it has changed, and the
// terminal's keys turned into PC key codes. The terminal is put back as it was found
// on every way out (destruction, exit, a crash or end signal).
#pragma once

#include <deque>
#include <memory>

#include "console/model_console.h"

namespace zaq {

class CursesConsole : public ModelConsole {
 public:
  // Takes over the terminal on standard input and output; nothing when curses cannot
  // work with it (an unknown TERM, for one).
  static std::unique_ptr<CursesConsole> start();
  ~CursesConsole() override;
  CursesConsole(const CursesConsole&) = delete;
  CursesConsole& operator=(const CursesConsole&) = delete;

  std::string pollKey() override;
  std::vector<HotKey> takeHotKeyPresses() override;
  int keyboardFd() const override { return 0; }
  // Draws the model when it has changed since the last drawing, or the terminal has
  // been resized. A resize (SIGWINCH) ends the wait, and curses learns of it as the
  // door asks for keys next, so a wait needs no wake-ups of its own.
  void refresh() override;

 private:
  CursesConsole() = default;
  void readPendingKeys();
  void draw();

  std::deque<std::string> keys_;
  std::vector<HotKey> hotKeys_;
  std::uint64_t drawnVersion_ = 0;
  bool drawnOnce_ = false;
  int restoreSlot_ = -1;
};

}  // namespace zaq
