#include "term/prompts.h"

#include <cstdint>
#include <string>

#include "core/failure.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq {

namespace {
constexpr int white = 7;
}

void placedText(int row, int column, std::string_view text, bool lineEnd) {
  terminalState.cursorRow = static_cast<std::int16_t>(row);
  terminalState.cursorColumn = static_cast<std::int16_t>(column);
  if (lineEnd)
    printLine(text);
  else
    printText(text);
}

void pagePrompt() {
  for (;;) {
    TextStyle& style = terminalState.textStyle;
    style.foreground = white;
    style.bright = 1;
    printLine("");
    placedText(24, 28, "PRESS (C)ONTINUE OR (Q)UIT", false);
    std::string answer = readLine();
    if (answer == "C" || answer == "c") return;
    if (answer == "Q" || answer == "q") throw ReturnToMenu{};
  }
}

}  // namespace zaq
