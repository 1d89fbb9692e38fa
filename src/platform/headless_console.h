// The local console when the door has no terminal of its own (a BBS that starts it
// detached, or a line on the door's standard input and output): the screen model is
// kept, since the door reads it back, but nothing is drawn and no key is ever pressed.
#pragma once

#include "platform/local_console.h"

namespace zaq {

class HeadlessConsole : public LocalConsole {
 public:
  void write(std::string_view bytes) override { model_.write(bytes); }
  void newLine() override { model_.newLine(); }
  void moveCursor(int row, int column) override { model_.moveCursor(row, column); }
  void hideCursor() override { model_.hideCursor(); }
  void setColours(int foreground, int background) override {
    model_.setColours(foreground, background);
  }
  const ScreenModel& screen() const override { return model_; }
  std::string pollKey() override { return ""; }
  std::vector<HotKey> takeHotKeyPresses() override { return {}; }

 private:
  ScreenModel model_;
};

}  // namespace zaq
