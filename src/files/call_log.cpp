// The call log's lines and their append, which is the door's one append of a text
// file (as ERRORS.DOR's): opened for each line with O_APPEND and written in one
// write(), so lines of several doors land whole; never through a link, never waiting
// (a FIFO), only into a regular file.
#include "files/call_log.h"

#include <algorithm>

#include "core/failure.h"
#include "core/wall_time_text.h"
#include "files/locked_append.h"
#include "files/sysop_notes.h"
#include "platform/platform.h"
#include "text/control_characters.h"

namespace zaq {

CallLog callLog;

namespace {

std::string timestamp() {
  if (!platform.clock) return "0000-00-00T00:00:00";
  return wallTimeText(platform.clock->now(), WallTimeForm::LogStamp);
}

// A line the log cannot take is lost and the call goes on as it would. The first loss
// of a run is said on standard error (never the caller's line); the lines after it
// would only repeat it.
void appendLine(const std::string& line) {
  try {
    appendToFile(callLogName, line);
  } catch (const DoorFailure& failure) {
    if (callLog.lossNoted) return;
    callLog.lossNoted = true;
    noteLostRecord(failure.what(), std::string_view(line).substr(0, line.size() - 1));
  }
}

}  // namespace

void setCallLogNode(long node) { callLog.node = node > 0 ? std::to_string(node) : "-"; }

void logEvent(std::string_view event) {
  std::string line =
      timestamp() + " node " + callLog.node + " " + controlsAsQuestionMarks(event) + '\n';
  appendLine(line);
}

void logEventOnce(std::vector<std::string>& logged, const std::string& event) {
  if (std::find(logged.begin(), logged.end(), event) != logged.end()) return;
  logged.push_back(event);
  logEvent(event);
}

void logCallEnd(std::string_view how) {
  if (callLog.endLogged) return;
  callLog.endLogged = true;
  logEvent("call end: " + std::string(how));
}

}  // namespace zaq
