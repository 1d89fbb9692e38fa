// The set-up check: the same readers as a call (a failure of one is shown with its
// cause, as the call log has it), then the line, the two files the door appends to,
// and every bulletin.
#include "setup/setup_check.h"

#include <unistd.h>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/plain_text.h"
#include "platform/call_log.h"
#include "platform/open_files.h"
#include "platform/paths.h"
#include "platform/probes.h"
#include "platform/remote_link.h"
#include "platform/text_file.h"
#include "setup/finish_setup.h"
#include "setup/start_up.h"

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
  void problem(const std::string& what) {
    allHold = false;
    print("PROBLEM", what);
  }
};

std::string dropFileKindText(DropFileKind kind) {
  switch (kind) {
    case DropFileKind::PcboardSys:
      return "a line-per-value DOOR.SYS";
    case DropFileKind::CallinfoBbs:
      return "a Wildcat! CALLINFO.BBS";
    case DropFileKind::DorinfoDef:
      return "a DORINFOx.DEF";
    case DropFileKind::RbbsRecord:
      return "an RBBS-PC message file, record " + std::to_string(doorConfig.rbbsRecordNumber);
    case DropFileKind::Door32Sys:
      return "a DOOR32.SYS";
  }
  return "";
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
  checks.ok("DOOR.DEF: sysop " + doorConfig.sysopFirstName + " " + doorConfig.sysopLastName + ", BBS " +
            doorConfig.bbsName + ", line " + doorConfig.comPort + ", drop file " + doorConfig.dropFilePath);
  return true;
}

void checkDropFile(Checks& checks) {
  doorConfig.dropFileKind = chooseDropFileKind(doorConfig.dropFilePath);
  std::string what = "drop file, read as " + dropFileKindText(doorConfig.dropFileKind) +
                     " by the last three letters of its name";
  try {
    readDropFileAsACall();
  } catch (const DoorFailure& failure) {
    checks.problem(what + ": " + failure.what() +
                   ". Fix: DOOR.DEF item 3 must be the path where the BBS writes this node's drop file; "
                   "run the check again while a call has it written");
    return;
  }
  checks.ok(what + ": " + doorConfig.dropFilePath + ", caller " + callerRecord.firstName + " " + callerRecord.lastName + ", speed \"" +
            callerRecord.connectSpeed + "\"");
}

void checkLine(Checks& checks) {
  const std::string& comPort = doorConfig.comPort;
  std::string problem = lineProblem(comPort);
  if (!problem.empty()) {
    checks.problem("line " + comPort + ": " + problem +
                   ". Fix: DOOR.DEF item 4 names the line (see the README's table of lines)");
    return;
  }
  if (comPort == "COM0")
    checks.ok("line COM0: local mode, no line is opened");
  else if (comPort.compare(0, 7, "SOCKET:") == 0 || comPort == door32LineName)
    checks.ok("line " + comPort + ": the caller's descriptor, which the host passes at each call; not looked at");
  else if (comPort == "STDIO")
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
      checks.problem(name + ": " + problem + ". Fix: remove it, or put a regular file in its place; the door " +
                     "creates the file when it is missing");
    else
      checks.problem(name + ": " + problem + ". Fix: let the user the BBS runs the door as write in " +
                     directory);
  }
}

void checkBulletins(Checks& checks, const std::vector<std::string>& bulletinNames) {
  for (const std::string& name : bulletinNames) {
    std::string path = lookUpFile(name);
    std::string problem = readProblem(path);
    if (problem.empty())
      checks.ok("bulletin " + path + ": can be read");
    else
      checks.problem("bulletin " + problem +
                     ". Fix: put the bulletin in the door directory (a missing one is created empty and "
                     "shows an empty page)");
  }
}

}  // namespace

int runSetupCheck(const CommandLine& commandLine, const std::vector<std::string>& bulletinNames,
                  std::FILE* out) {
  Checks checks{out};
  scanCommandLine(commandLine.tail);
  if (checkDoorDef(checks, commandLine)) {
    checkDropFile(checks);
    checkLine(checks);
  } else {
    checks.problem("drop file and line: not checked, DOOR.DEF names them");
  }
  checkDirectory(checks);
  checkBulletins(checks, bulletinNames);
  std::fflush(out);
  return checks.allHold ? 0 : 1;
}

}  // namespace zaq
