// Standard error is the caller's line when it is the same open file or device as the
// line's receiving descriptor or the serial device DOOR.DEF names (which set-up may
// not have opened yet), or, for a STDIO line or one not yet known to a headless door,
// as standard input or output.
#include "files/sysop_notes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "core/door_state.h"
#include "core/line_name.h"
#include "platform/platform.h"
#include "platform/same_file.h"
#include "text/control_characters.h"

namespace zaq {

namespace {

struct SysopNotes {
  bool callerOnStandardIo = false;
  bool held = false;
  std::vector<std::string> waiting;
};

SysopNotes notes;

bool standardErrorIsDevice(const std::string& device) {
  struct stat standardError {
  }, line{};
  return !device.empty() && fstat(STDERR_FILENO, &standardError) == 0 &&
         stat(device.c_str(), &line) == 0 && sameFile(standardError, line);
}

bool standardErrorIsCallersLine() {
  // DOOR.DEF not read, so the line may be STDIO, unless the sysop's screen is on them.
  const bool lineUnknown =
      doorConfig.comPort.empty() && platform.console && !platform.console->hasKeyboard();
  if ((notes.callerOnStandardIo || lineUnknown) &&
      (sameFile(STDERR_FILENO, STDIN_FILENO) || sameFile(STDERR_FILENO, STDOUT_FILENO)))
    return true;
  if (standardErrorIsDevice(doorConfig.line.device)) return true;
  return platform.line && sameFile(STDERR_FILENO, platform.line->receiveFd());
}

void writeNote(const std::string& line) {
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t written = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // nowhere left to say it
    done += static_cast<std::size_t>(written);
  }
}

std::string_view programName = "zaqreader";

// One line "zaqreader: " + text, written now, held while the sysop's screen has the
// terminal, or left out where standard error is the caller's line.
void note(std::string_view text) {
  if (standardErrorIsCallersLine()) return;
  std::string line = std::string(programName) + ": " + std::string(text) + "\n";
  if (notes.held)
    notes.waiting.push_back(std::move(line));
  else
    writeNote(line);
}

}  // namespace

void setNoteProgramName(std::string_view name) { programName = name; }

void noteLostRecord(std::string_view why, std::string_view record) {
  note(controlsAsQuestionMarks(why) + "; record lost: " + controlsAsQuestionMarks(record));
}

void noteSetUpFailure(std::string_view text) { note(controlsAsQuestionMarks(text)); }

void setCallerOnStandardIo(bool onStandardIo) { notes.callerOnStandardIo = onStandardIo; }

void holdSysopNotes() { notes.held = true; }

void resetSysopNotes() { notes = SysopNotes{}; }

void releaseSysopNotes() {
  notes.held = false;
  for (const std::string& line : notes.waiting) writeNote(line);
  notes.waiting.clear();
}

}  // namespace zaq
