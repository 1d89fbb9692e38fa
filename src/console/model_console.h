// The screen half of every local console: the operations on the screen model. The
// front ends (curses, headless, and the in-memory one of the tests) add the keys and
// the drawing.
#pragma once

#include "console/screen_model.h"
#include "platform/local_console.h"

namespace zaq {

class ModelConsole : public LocalConsole {
 public:
  explicit ModelConsole(bool hasKeyboard = true) : LocalConsole(hasKeyboard) {}
  void write(std::string_view bytes) override { model_.write(bytes); }
  void newLine() override { model_.newLine(); }
  void moveCursor(int row, int column) override { model_.moveCursor(row, column); }
  void hideCursor() override { model_.hideCursor(); }
  void setColours(int foreground, int background) override {
    model_.setColours(foreground, background);
  }
  const ScreenModel& screen() const override { return model_; }

 protected:
  ScreenModel model_;
};

}  // namespace zaq
