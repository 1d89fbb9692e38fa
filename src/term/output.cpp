// Output to both screens. One output: the polling point, the colour step, the local
// copy (local mode or snoop), the caller's copy assembled into one write, then the
// end-of-output checks in the order they were installed.
#include "term/output.h"

#include <string>
#include <utility>
#include <vector>

#include "core/door_state.h"
#include "platform/platform.h"
#include "term/caller_charset.h"
#include "term/colour.h"
#include "term/input.h"
#include "term/status_line.h"
#include "term/terminal_state.h"

namespace zaq {

namespace {

std::vector<OutputCheck> outputChecks;

enum class Checks { All, NoTimeChecks, None };

void output(std::string_view text, bool lineEnd, Checks checks) {
  runPollingPoint();
  terminalState.lastText = std::string(text);
  // Before set-up has opened the line (error paths only) an output reaches at most the
  // local screen, so nothing is meant for the caller either.
  bool toCaller = callerConnected();
  bool positioned = terminalState.cursorRow != 0 && terminalState.cursorColumn != 0;

  // Before the line is open the colour sequence is built as for the caller and dropped,
  // so the colour flags change as they would in any remote output.
  std::string bytes;
  if (terminalState.ansiColour) {
    bytes = applyColour(terminalState.textStyle, callerRecord.localMode);
    if (!toCaller) bytes.clear();
  }

  if (callerRecord.localMode || callerRecord.snoop) {
    LocalConsole& console = *platform.console;
    if (positioned) console.moveCursor(terminalState.cursorRow, terminalState.cursorColumn);
    console.write(text);
    if (lineEnd) console.newLine();
  }

  if (toCaller) {
    if (positioned) bytes += positionSequence(terminalState.cursorRow, terminalState.cursorColumn);
    bytes += text;
    if (lineEnd) bytes += '\r';
    if (terminalState.ansiColour) bytes += resetSequence;
    if (lineEnd && terminalState.sendLineFeeds) bytes += '\n';
    if (!bytes.empty()) platform.line->send(callerBytes(std::move(bytes)));
  }

  if (checks == Checks::None) return;
  for (const OutputCheck& check : outputChecks) {
    if (check.afterLineOutputOnly && !toCaller) continue;
    if (check.timeCheck && checks == Checks::NoTimeChecks) continue;
    check.run();
  }
}

}  // namespace

void writeText(std::string_view text, bool lineEnd) { output(text, lineEnd, Checks::All); }

void writeTextWithoutTimeChecks(std::string_view text, bool lineEnd) {
  output(text, lineEnd, Checks::NoTimeChecks);
}

void writeTextUnchecked(std::string_view text, bool lineEnd) { output(text, lineEnd, Checks::None); }

void printLine(std::string_view text) {
  writeText(text, true);
  terminalState.cursorRow = 0;
  terminalState.cursorColumn = 0;
}

void printText(std::string_view text) {
  writeText(text, false);
  terminalState.cursorRow = 0;
  terminalState.cursorColumn = 0;
}

void clearScreen() {
  printLine("\x0c");
  if (callerRecord.snoop) drawStatusLine();
}

void addOutputCheck(OutputCheck check) { outputChecks.push_back(check); }

void clearOutputChecks() { outputChecks.clear(); }

}  // namespace zaq
