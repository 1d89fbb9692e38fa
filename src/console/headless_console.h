// The local console when the door has no terminal of its own (a BBS that starts it
// detached, or a line on the door's standard input and output): no one can see the
// local screen and no key is ever pressed, so nothing is drawn into the screen model
// either. Positions are still checked, so a placed print outside the screen fails as
// on any console; snoop cannot be switched on here, as F9 cannot be pressed.
#pragma once

#include "console/model_console.h"

namespace zaq {

class HeadlessConsole : public ModelConsole {
 public:
  HeadlessConsole() : ModelConsole(false) {}
  void write(std::string_view) override {}
  void newLine() override {}
  void setColours(int, int) override {}
  std::string pollKey() override { return ""; }
  std::vector<HotKey> takeHotKeyPresses() override { return {}; }
};

}  // namespace zaq
