// The sysop's local screen and keyboard.
//
// Abstract so it can be replaced by an in-memory console in tests; the real ones are
// in console/: the ncurses terminal front end (curses_console.cpp) and the headless
// one (headless_console.h). All of them keep a ScreenModel (console/screen_model.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zaq {

class ScreenModel;

enum class HotKey { F8 = 0, F9 = 1, F10 = 2 };

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;

  // Screen operations, on the model (and drawn by the front end).
  virtual void write(std::string_view bytes) = 0;
  virtual void newLine() = 0;
  virtual void moveCursor(int row, int column) = 0;  // failure 5 outside the screen
  virtual void hideCursor() = 0;
  virtual void setColours(int foreground, int background) = 0;
  virtual const ScreenModel& screen() const = 0;

  // Never waits. "" for no key, one byte for a key with a character, or the two
  // bytes 0 and the PC scan code for a key without one. F8, F9, F10 never come out.
  virtual std::string pollKey() = 0;
  // The hot keys pressed since the last call, in order of pressing.
  virtual std::vector<HotKey> takeHotKeyPresses() = 0;
  // A descriptor that becomes readable when a key arrives, or -1.
  virtual int keyboardFd() const { return -1; }
  // False when no sysop's terminal is there (the headless console): no key can ever
  // come, and nothing written to the console is drawn. Fixed for the console's life, and
  // not virtual: every output asks.
  bool hasKeyboard() const { return hasKeyboard_; }
  // Shows the model on the sysop's terminal, if there is one.
  virtual void refresh() {}
  // How often a wait must wake so that the front end sees what only it can see (a
  // resized terminal), in milliseconds; -1 when it never needs to.
  virtual int refreshEveryMs() const { return -1; }

 protected:
  explicit LocalConsole(bool hasKeyboard = true) : hasKeyboard_(hasKeyboard) {}

 private:
  bool hasKeyboard_;
};

}  // namespace zaq
