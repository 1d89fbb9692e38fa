// Output to both screens. One output: the polling point, the colour step, the local
// copy (local mode or snoop), the caller's copy assembled into one write, then the
// end-of-output checks in the order they were installed.
#include "term/output.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/door_state.h"
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "platform/time_of_day.h"
#include "term/caller_charset.h"
#include "term/colour.h"
#include "term/status_line.h"
#include "term/terminal_state.h"

namespace zaq {

namespace {

// The sysop's screen is the PC's 80x25, its last row the status line. A position on a
// larger caller's screen (the page prompt on its last row, centred on its width) is
// shown on the last row that scrolls, and as far right as the text fits without
// reaching the last column (which would scroll the screen).
std::pair<int, int> localPosition(std::size_t textSize) {
  constexpr int scrollingRows = 24, columns = 80;
  int column = terminalState.cursorColumn;
  if (column > columns)
    column = std::max(1, columns - static_cast<int>(std::min<std::size_t>(textSize, columns)));
  return {std::min<int>(terminalState.cursorRow, scrollingRows), column};
}

std::vector<OutputCheck> outputChecks;

// The caller's bytes of one output, kept from one output to the next so that an
// output allocates nothing once they have grown to the longest line. Plain bytes rather
// than a std::string: an output puts three or four pieces together, and a piece is then
// one test of the room and one copy, where a string's append also tests its length limit,
// its short form and pieces of one byte, at every piece of every output.
class OutgoingBytes {
 public:
  void clear() { size_ = 0; }
  void append(std::string_view bytes) {
    if (bytes.empty()) return;  // nothing to copy, from or to a buffer not yet there
    if (size_ + bytes.size() > capacity_) grow(size_ + bytes.size());
    std::memcpy(data_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  std::size_t size() const { return size_; }
  std::string_view bytes() const { return {data_.get(), size_}; }

 private:
  // Out of line: it runs only while the outputs are still getting longer.
  [[gnu::noinline]] void grow(std::size_t atLeast) {
    const std::size_t capacity = std::max(atLeast, 2 * capacity_);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0, capacity_ = 0;
};

OutgoingBytes outgoing;
// A placed output's position sequence, and the caller's bytes of an output in the
// caller's character set (both kept, as outgoing is).
std::string position;
std::string translated;

// The text of the last output, which the sysop's chat shows the caller again as it
// ends. An output sent as it is leaves its text in `outgoing`, where it stays until the
// next output begins: only other outputs, and typed keys, are copied (lastTextCopy).
std::string lastTextCopy;
std::size_t lastTextAt = std::string::npos;  // where it stands in outgoing; npos: copied
std::size_t lastTextSize = 0;

// What follows an output's text, in this order: the CR of a line end, the colour reset,
// the LF of a line end. By [reset][lineEnd][lineFeed]; a LF comes only with a line end.
constexpr std::string_view lineEnds[2][2][2] = {
    {{"", ""}, {"\r", "\r\n"}}, {{"\x1b[0m", "\x1b[0m"}, {"\r\x1b[0m", "\r\x1b[0m\n"}}};
static_assert(lineEnds[1][0][0] == resetSequence);

std::string_view lineEndBytes(bool lineEnd, bool reset, bool lineFeed) {
  return lineEnds[reset][lineEnd][lineFeed];
}

enum class Checks { All, NoTimeChecks, None };

// The clock's tick (Clock::tick) at which the time checks last ran and passed: while it
// has not moved and the time limit has not changed (timeLimitChanged), door time and the
// limit are what they were then, so the checks would pass again. -1: they run.
std::int64_t timeChecksPassedAt = -1;

// Whether the table allows its run to be left out while the time checks' tick has not
// moved: every check besides the time checks is one for the line only that tells by its
// passesAt (at most one, linePassesAt, or none) whether it would pass. Set as the table
// changes.
bool checksCanStand = false;
bool (*linePassesAt)(std::int64_t now) = nullptr;

void tableChanged() {
  checksCanStand = true;
  linePassesAt = nullptr;
  for (const OutputCheck& check : outputChecks) {
    if (check.timeCheck) continue;
    if (!check.afterLineOutputOnly || !check.passesAt || linePassesAt) checksCanStand = false;
    linePassesAt = check.passesAt;
  }
  timeLimitChanged();
}

void runChecks(bool toCaller, Checks checks) {
  if (checks == Checks::None) return;
  const bool timeChecks = checks == Checks::All;
  std::int64_t tick = -1;
  if (timeChecks && platform.clock->tickIsCoarseMonotonic()) {
    // One reading of the clock for the whole run: after most outputs the time checks
    // passed within this tick and the carrier's last look still stands.
    tick = coarseMonotonicNs();
    if (tick == timeChecksPassedAt && checksCanStand &&
        (!toCaller || !linePassesAt || linePassesAt(tick)))
      return;
  } else if (timeChecks) {
    tick = platform.clock->tick();
  }
  const bool timeAsBefore = tick >= 0 && tick == timeChecksPassedAt;
  // The clock is read once, for all the time checks of this output.
  double now = 0;
  bool timeRead = false;
  for (const OutputCheck& check : outputChecks) {
    if (check.afterLineOutputOnly && !toCaller) continue;
    if (check.timeCheck) {
      if (!timeChecks || timeAsBefore) continue;
      if (!timeRead) {
        now = doorTime();
        timeRead = true;
      }
    }
    check.run(now);
  }
  if (timeRead) timeChecksPassedAt = tick;
}

// `utf8`, when given, is the text as a UTF-8 caller gets it; `text` is then its code
// page 437 form, for the local screen and a code page 437 caller.
void output(std::string_view text, bool lineEnd, Checks checks,
            const std::string_view* utf8 = nullptr) {
  runHotKeys();
  // Before set-up has opened the line (error paths only) an output reaches at most the
  // local screen, so nothing is meant for the caller either.
  bool toCaller = callerConnected();
  bool positioned = terminalState.cursorRow != 0 && terminalState.cursorColumn != 0;
  const bool asUtf8 = toCaller && utf8 != nullptr && callerCharset.utf8;
  // The caller's bytes hold the text as it is unless they are translated.
  const bool textInOutgoing = toCaller && !asUtf8 && !callerBytesTranslate();
  if (!textInOutgoing) {
    lastTextCopy.assign(text);
    lastTextAt = std::string::npos;
  }

  // Before the line is open the colour sequence is built as for the caller and dropped,
  // so the colour flags change as they would in any remote output.
  outgoing.clear();
  if (terminalState.ansiColour) {
    std::string_view colour = applyColour(terminalState.textStyle, callerRecord.localMode);
    if (toCaller) outgoing.append(colour);
  }
  if (toCaller) {
    if (positioned) {
      position.clear();
      appendPositionSequence(position, terminalState.cursorRow, terminalState.cursorColumn);
      outgoing.append(position);
    }
    if (textInOutgoing) {
      lastTextAt = outgoing.size();
      lastTextSize = text.size();
    }
    outgoing.append(asUtf8 ? *utf8 : text);
    outgoing.append(lineEndBytes(lineEnd, terminalState.ansiColour, terminalState.sendLineFeeds));
  }

  if (callerRecord.localMode || callerRecord.snoop) {
    LocalConsole& console = *platform.console;
    if (positioned) {
      auto [row, column] = localPosition(text.size());
      console.moveCursor(row, column);
    }
    // A console without a sysop's terminal draws nothing: only the position is checked.
    if (console.hasKeyboard()) {
      console.write(text);
      if (lineEnd) console.newLine();
    }
  }

  if (toCaller) {
    if (asUtf8) {
      // Colour, position and line end are ASCII, the same in both character sets.
      platform.line->send(outgoing.bytes());
    } else if (outgoing.size() > 0) {
      if (callerBytesTranslate()) {
        // Handed over and taken back, so that its buffer is kept for the next output.
        translated.assign(outgoing.bytes());
        translated = callerBytes(std::move(translated));
        platform.line->send(translated);
      } else {
        platform.line->send(outgoing.bytes());
      }
    }
  }

  runChecks(toCaller, checks);
}

}  // namespace

void writeText(std::string_view text, bool lineEnd) { output(text, lineEnd, Checks::All); }

void writeTextWithoutTimeChecks(std::string_view text, bool lineEnd) {
  output(text, lineEnd, Checks::NoTimeChecks);
}

void writeTextUnchecked(std::string_view text, bool lineEnd) {
  output(text, lineEnd, Checks::None);
}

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

void printLineInScripts(std::string_view codePage437, std::string_view utf8) {
  output(codePage437, true, Checks::All, &utf8);
  terminalState.cursorRow = 0;
  terminalState.cursorColumn = 0;
}

void clearScreen() {
  printLine("\x0c");
  if (callerRecord.snoop) drawStatusLine();
}

void addOutputCheck(OutputCheck check) {
  outputChecks.push_back(check);
  tableChanged();
}

void clearOutputChecks() {
  outputChecks.clear();
  tableChanged();
}

void timeLimitChanged() { timeChecksPassedAt = -1; }

std::string lastText() {
  if (lastTextAt == std::string::npos) return lastTextCopy;
  return std::string(outgoing.bytes().substr(lastTextAt, lastTextSize));
}

void setLastText(std::string_view text) {
  lastTextCopy.assign(text);
  lastTextAt = std::string::npos;
}

}  // namespace zaq
