// The call log ZAQREAD.LOG in the door directory: one line per event of a call (its
// start, its end and how, every failure with its real cause), each line beginning
// with the local time in ISO 8601 form and the node. The sysop reads it; the door
// never does. Every line goes out in one append, so nodes sharing the directory never
// interleave half lines, and a log that cannot be written never changes the call.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zaq {

inline constexpr const char callLogName[] = "ZAQREAD.LOG";

struct CallLog {
  std::string node = "-";  // the command line's leading number, "-" when not above 0
  bool endLogged = false;
  bool lossNoted = false;  // a line that could not be written has been said on standard error
};

extern CallLog callLog;

void setCallLogNode(long node);

// Appends "2026-12-23T14:05:09 node 1 " and the event. Control characters in the
// event (a caller's name, a drop file's text) are written as '?', so a line stays one
// line and nothing in it drives the terminal that shows the log. Never fails.
void logEvent(std::string_view event);

// Logs the event unless `logged` already holds it, which then does: a fault met at
// every page or menu is said once per call.
void logEventOnce(std::vector<std::string>& logged, const std::string& event);

// Logs "call end: " and how, the first time only: the way out that came first is
// the one that ended the call.
void logCallEnd(std::string_view how);

}  // namespace zaq
