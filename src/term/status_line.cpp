// The sysop's status line, drawn on row 25 of the local screen only, and the
// proper-casing of the caller's names shown in it.
#include "term/status_line.h"

#include <algorithm>
#include <string>

#include "console/screen_model.h"
#include "core/door_state.h"
#include "platform/platform.h"
#include "text/ascii_case.h"

namespace zaq {

void drawStatusLine() {
  LocalConsole& console = *platform.console;
  // The door's next output goes on where it stood, not on the status line.
  int row = console.screen().cursorRow();
  int column = std::min(console.screen().cursorColumn(), ScreenModel::columns);
  console.setColours(11, 1);  // light cyan on blue, PC colour numbers
  console.moveCursor(25, 1);
  // Built in a kept string: every page of a bulletin draws the line again.
  static std::string line;
  line.assign("   ");
  line += callerRecord.firstName;
  line += ' ';
  line += callerRecord.lastName;
  line += " * [F8] ForceOff   [F9] Snoop   [F10] Chat * On at: ";
  line += callerRecord.timeOn;
  console.write(line);
  console.newLine();
  console.setColours(7, 0);
  console.moveCursor(row, column);
}

void properCase(std::string& text) {
  bool insideWord = false;
  for (char& ch : text) {
    auto c = static_cast<unsigned char>(ch);
    ch = insideWord ? lowerAscii(ch) : upperAscii(ch);
    // Codes 96 and 123 end no word; digits, blanks, most punctuation and 124 up do.
    insideWord = !(c < 65 || (c >= 91 && c <= 95) || c > 123);
  }
}

}  // namespace zaq
