// The local console when the door has no terminal of its own (a BBS that starts it
// detached, or a line on the door's standard input and output): the screen model is
// kept, since the door reads it back, but nothing is drawn and no key is ever pressed.
#pragma once

#include "platform/model_console.h"

namespace zaq {

class HeadlessConsole : public ModelConsole {
 public:
  std::string pollKey() override { return ""; }
  std::vector<HotKey> takeHotKeyPresses() override { return {}; }
  bool hasKeyboard() const override { return false; }
};

}  // namespace zaq
