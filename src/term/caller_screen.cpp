// The caller's size from the first source that gives a sane one. The line is asked
// anew at every update (a telnet client's latest report, or TIOCGWINSZ of its
// terminal), so there is nothing to wake for when the size changes: the next page asks.
// The environment, which no one changes during a call, is read once.
#include "term/caller_screen.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/door_state.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "platform/platform.h"
#include "term/terminal_state.h"

namespace zaq {

CallerScreen callerScreen;

namespace {

constexpr ScreenSize defaultScreen{24, 80};

// A whole number of at most five digits (0 for anything else, which no screen has).
int screenNumber(const char* text) {
  const std::string digits = text;
  if (digits.empty() || digits.size() > 5 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return std::stoi(digits);
}

// LINES and COLUMNS as a host sets them; one of them alone leaves the other's default.
std::optional<ScreenSize> readEnvironmentSize() {
  const char* lines = std::getenv("LINES");
  const char* columns = std::getenv("COLUMNS");
  if (!lines && !columns) return std::nullopt;
  return ScreenSize{lines ? screenNumber(lines) : defaultScreen.rows,
                    columns ? screenNumber(columns) : defaultScreen.columns};
}

std::optional<ScreenSize> environmentSize() {
  if (!callerScreen.environmentRead) {
    callerScreen.environmentSize = readEnvironmentSize();
    callerScreen.environmentRead = true;
  }
  return callerScreen.environmentSize;
}

std::optional<ScreenSize> dropFileSize() {
  if (callerRecord.pageLength.empty()) return std::nullopt;
  // Held within what an int keeps, so that the log quotes any page length up to there.
  const double rows = std::clamp(leadingNumber(callerRecord.pageLength), 0.0, 99999.0);
  return ScreenSize{static_cast<int>(rows), defaultScreen.columns};
}

// True when the size is used; nonsense is logged the first time a source gives it.
bool taken(std::optional<ScreenSize> size, ScreenSource source) {
  if (!size) return false;
  if (!saneScreenSize(*size)) {
    const auto bit = static_cast<std::size_t>(source);
    if (!callerScreen.nonsenseLogged[bit]) {
      callerScreen.nonsenseLogged.set(bit);
      logEvent("caller's screen: " + screenSourceName(source) + " gives " + screenSizeText(*size) +
               ", outside 20 to 255 rows and 40 to 255 columns; not used");
    }
    return false;
  }
  callerScreen.size = *size;
  callerScreen.source = source;
  return true;
}

void chooseSize() {
  if (doorConfig.screen == ScreenSetting::Fixed) {
    taken(doorConfig.fixedScreen, ScreenSource::Option);
    return;
  }
  if (callerConnected()) {
    std::optional<RemoteLink::ScreenReport> report = platform.line->reportedScreen();
    if (report && taken(report->size, report->source)) return;
    if (taken(environmentSize(), ScreenSource::Environment)) return;
    if (taken(dropFileSize(), ScreenSource::DropFile)) return;
  }
  taken(defaultScreen, ScreenSource::Default);
}

}  // namespace

void updateCallerScreen() {
  const ScreenSize before = callerScreen.size;
  const ScreenSource sourceBefore = callerScreen.source;
  chooseSize();
  if (!callerConnected()) return;
  if (callerScreen.logged && callerScreen.size == before && callerScreen.source == sourceBefore)
    return;
  logEvent(std::string(callerScreen.logged ? "caller's screen now: " : "caller's screen: ") +
           screenSizeText(callerScreen.size) + " (" + screenSourceName(callerScreen.source) + ")");
  callerScreen.logged = true;
}

int centredColumn(int width) {
  const int column = (callerScreen.size.columns - width) / 2 + 1;
  return column < 1 ? 1 : column;
}

}  // namespace zaq
