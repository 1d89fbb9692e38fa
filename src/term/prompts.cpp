#include "term/prompts.h"

#include <cstdint>
#include <string>

#include "core/failure.h"
#include "term/caller_screen.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq {

namespace {
constexpr int white = 7;
constexpr std::string_view pagePromptText = "PRESS (C)ONTINUE OR (Q)UIT";
}  // namespace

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
    if (pagerFillsScreen())
      placedText(callerScreen.size.rows, centredColumn(pagePromptText.size()), pagePromptText,
                 false);
    else
      placedText(24, 28, pagePromptText, false);
    std::string answer = readLine();
    if (answer == "C" || answer == "c") return;
    if (answer == "Q" || answer == "q") throw ReturnToMenu{};
  }
}

}  // namespace zaq
