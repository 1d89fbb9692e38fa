// The set-up check: the same readers as a call (a failure of one is shown with its
// cause, as the call log has it), then the line, the two files the door appends to,
// and every bulletin. What a call copes with (a missing bulletin, a line too wide for
// the screen, a number that is not one) is a note, which leaves the status alone.
#include "setup/setup_check.h"

#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/line_name.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "files/file_lookup.h"
#include "files/open_files.h"
#include "files/paths.h"
#include "setup/door_def.h"
#include "setup/drop_files.h"
#include "setup/finish_setup.h"
#include "setup/probes.h"
#include "setup/start_up.h"
#include "text/control_characters.h"

namespace zaq {

namespace {

// The lines quote the files, so control characters in them are shown as '?'.
struct Checks {
  std::FILE* out;
  bool allHold = true;

  void print(const char* verdict, const std::string& what) {
    std::fprintf(out, "%-9s%s\n", verdict, controlsAsQuestionMarks(what).c_str());
  }
  void ok(const std::string& what) { print("ok", what); }
  // Something the call copes with but the sysop may want to know; the status stays.
  void note(const std::string& what) { print("note", what); }
  void problem(const std::string& what) {
    allHold = false;
    print("PROBLEM", what);
  }
};

// Whether the text reads whole as a number, blanks around it aside; of any other text
// the door takes the leading number.
bool isNumberText(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return false;
  std::size_t last = text.find_last_not_of(' ');
  std::size_t i = first;
  if (text[i] == '+' || text[i] == '-') ++i;
  std::size_t digits = 0;
  for (; i <= last && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
  if (i <= last && text[i] == '.')
    for (++i; i <= last && text[i] >= '0' && text[i] <= '9'; ++i) ++digits;
  return digits > 0 && i == last + 1;
}

// A drive letter or a backslash: a path written for DOS, which Linux takes as a name.
std::string dosPathHint(const std::string& path) {
  bool driveLetter = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!driveLetter && path.find('\\') == std::string::npos) return "";
  return " (\"" + path +
         "\" is a DOS path: the door runs on Linux and needs a Linux path, such as "
         "/bbs/node1/DOOR.SYS, with / between directories)";
}

// A number as the door writes it, without the blank it puts before one not negative.
std::string shownNumber(double value) {
  std::string text = numberText(value);
  return text[0] == ' ' ? text.substr(1) : text;
}

void noteNumbers(Checks& checks, const std::string& commandTail) {
  const std::vector<std::string>& items = doorDefFile().items;
  for (int number : {6, 7}) {
    if (items.size() < static_cast<std::size_t>(number)) break;
    const std::string& item = items[static_cast<std::size_t>(number - 1)];
    if (!isNumberText(item))
      checks.note("DOOR.DEF item " + std::to_string(number) + " (" +
                  std::string(doorDefItemNames[number - 1]) + ") \"" + item +
                  "\" is not a number: the door takes it as " + shownNumber(leadingNumber(item)));
  }
  std::string tail =
      commandTail.substr(std::min(commandTail.find_first_not_of(' '), commandTail.size()));
  std::string node = tail.substr(0, tail.find(' '));
  if (!node.empty() && node[0] != '/' && !isNumberText(node))
    checks.note("the node \"" + node +
                "\" on the command line is not a number: the door takes node " +
                shownNumber(leadingNumber(node)));
  std::optional<std::string> lockedSpeed = lockedSpeedText(commandTail);
  if (!lockedSpeed || lockedSpeed->empty() || isNumberText(*lockedSpeed)) return;
  const std::string& speed = *lockedSpeed;
  checks.note("/C=" + speed + " on the command line: \"" + speed +
              "\" is not a speed, so the door " +
              (doorConfig.lockedSpeed == 0
                   ? std::string("locks no speed")
                   : "locks the speed at " + std::to_string(doorConfig.lockedSpeed)));
}

// The drop file as a call reads it, and the caller's name split as set-up splits it.
void readDropFileAsACall() {
  readDropFile();
  splitCallerName();
  openFiles.dropFile.reset();
}

bool checkDoorDef(Checks& checks, const CommandLine& commandLine) {
  try {
    readDoorDef();
    applyHostOptions(commandLine);
  } catch (const DoorFailure& failure) {
    checks.problem(std::string(failure.what()) +
                   ". Fix: put DOOR.DEF in the door directory with its seven items, one a line");
    return false;
  }
  checks.ok("DOOR.DEF: sysop " + doorConfig.sysopFirstName + " " + doorConfig.sysopLastName +
            ", BBS " + doorConfig.bbsName + ", line " + doorConfig.comPort + ", drop file " +
            doorConfig.dropFilePath);
  noteNumbers(checks, commandLine.tail);
  return true;
}

void checkDropFile(Checks& checks, const CommandLine& commandLine) {
  doorConfig.dropFileKind = chooseDropFileKind(doorConfig.dropFilePath);
  std::string what = "drop file, read as " + dropFileKindName(doorConfig.dropFileKind) + " " +
                     dropFileKindRecognisedBy(doorConfig.dropFileKind);
  try {
    readDropFileAsACall();
  } catch (const DoorFailure& failure) {
    checks.problem(what + ": " + failure.what() + dosPathHint(doorConfig.dropFilePath) +
                   ". Fix: " + (commandLine.dropFile ? "--drop-file" : "DOOR.DEF item 3") +
                   " must be the path where the BBS writes this node's drop file; "
                   "run the check again while a call has it written");
    return;
  }
  checks.ok(what + ": " + doorConfig.dropFilePath + ", caller " + callerRecord.firstName + " " +
            callerRecord.lastName + ", speed \"" + callerRecord.connectSpeed + "\"");
}

void checkLine(Checks& checks, const CommandLine& commandLine) {
  const std::string& comPort = doorConfig.comPort;
  std::string problem = lineProblem(doorConfig.line);
  if (!problem.empty()) {
    checks.problem("line " + comPort + ": " + problem + dosPathHint(comPort) +
                   ". Fix: " + (commandLine.line ? "--line" : "DOOR.DEF item 4") +
                   " names the line (see the README's table of lines)");
    return;
  }
  const LineName& name = doorConfig.line;
  if (name.is(LineKind::Local))
    checks.ok("line COM0: local mode, no line is opened");
  else if (name.is(LineKind::Socket) || name.is(LineKind::Door32))
    checks.ok("line " + comPort +
              ": the caller's descriptor, which the host passes at each call; not looked at");
  else if (name.is(LineKind::Stdio))
    checks.ok("line STDIO: the door's standard input and output, as the BBS hands them over");
  else
    checks.ok("line " + comPort + ": can be opened");
}

void checkDirectory(Checks& checks) {
  std::string directory = currentDirectory();
  for (const std::string& name : {std::string("ERRORS.DOR"), std::string(callLogName)}) {
    std::string problem = appendProblem(lookUpFile(name));
    if (problem.empty())
      checks.ok(name + ": the door can append to it in " + directory);
    else if (isNotAFile(lookUpFile(name)))
      checks.problem(name + ": " + problem +
                     ". Fix: remove it, or put a regular file in its place; the door " +
                     "creates the file when it is missing");
    else
      checks.problem(name + ": " + problem +
                     ". Fix: let the user the BBS runs the door as write in " + directory);
  }
}

// A bulletin is opened for appending before it is read (which creates a missing one),
// and a page counts lines of the file, however many screen rows each takes.
void checkBulletins(Checks& checks, const std::vector<std::string>& bulletinNames) {
  constexpr std::size_t screenColumns = 80;
  for (const std::string& name : bulletinNames) {
    std::string path = lookUpFile(name);
    if (!pathExists(path)) {
      std::string problem = appendProblem(path);
      if (problem.empty())
        checks.note("bulletin " + path +
                    ": missing; the door creates it empty when a caller picks it, "
                    "and the caller sees an empty page");
      else
        checks.problem("bulletin " + path + ": missing, and the door could not create it: " +
                       problem + ". Fix: put the bulletin in the door directory");
      continue;
    }
    if (std::string problem = readProblem(path); !problem.empty()) {
      checks.problem("bulletin " + problem + ". Fix: make it a regular file the door may read");
      continue;
    }
    if (std::string problem = appendOpenProblem(path); !problem.empty()) {
      checks.problem("bulletin " + problem +
                     "; the door opens each bulletin so before it reads it, and a caller would see "
                     "PERMISSION DENIED. Fix: let the user the BBS runs the door as write it "
                     "(chown it to that "
                     "user, or chmod 664 and give the file that user's group)");
      continue;
    }
    checks.ok("bulletin " + path + ": can be read and opened for appending");
    WideLines wide = findWideLines(path, screenColumns);
    if (wide.count > 0)
      checks.note("bulletin " + path + ": " + std::to_string(wide.count) +
                  (wide.count == 1 ? " line is" : " lines are") +
                  " wider than 80 columns, the first line " + std::to_string(wide.firstLine) +
                  "; a page counts lines of the file, so each pushes the start of its page off the "
                  "caller's screen. Fix: wrap them at 80 columns");
  }
}

}  // namespace

int runSetupCheck(const CommandLine& commandLine, const std::vector<std::string>& bulletinNames,
                  std::FILE* out) {
  Checks checks{out};
  scanCommandLine(commandLine.tail);
  if (checkDoorDef(checks, commandLine)) {
    checkDropFile(checks, commandLine);
    checkLine(checks, commandLine);
  } else {
    checks.problem("drop file and line: not checked, DOOR.DEF names them");
  }
  checkDirectory(checks);
  checkBulletins(checks, bulletinNames);
  std::fflush(out);
  return checks.allHold ? 0 : 1;
}

}  // namespace zaq
