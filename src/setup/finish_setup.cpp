// The decisions of finishing set-up, over the caller's record and DOOR.DEF's settings.
#include "setup/finish_setup.h"

#include <algorithm>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "platform/platform.h"
#include "setup/drop_files.h"
#include "setup/line_choice.h"
#include "text/blanks.h"

namespace zaq {

namespace {

std::string lineSettingsText() {
  return callerRecord.eightBitLine ? ",N,8,1,CS,DS,CD" : ",E,7,1,CS,DS,CD";
}

// How long "LOCAL WORKSTATION MODE" stays before the title clears it.
constexpr int localModePauseMs = 700;

// Why the call is local, in the order the decisions overrule each other: COM0 last,
// the speed before it, the sysop without carrier first.
std::string localModeReason() {
  if (doorConfig.line.is(LineKind::Local)) return "DOOR.DEF names COM0";
  if (!callerRecord.door32Local.empty()) return callerRecord.door32Local;
  if (leadingNumber(callerRecord.connectSpeed) < 1)
    return "the drop file's speed \"" + callerRecord.connectSpeed + "\" is below 1";
  return "the sysop, with no carrier on " + doorConfig.comPort;
}

}  // namespace

// First name: everything before the first blank. Last name: from after that blank to
// the first double blank, so the blanks the readers append end it.
void splitCallerName() {
  const std::string& name = callerRecord.callerName;
  std::size_t blank = name.find(' ');
  if (blank == std::string::npos)
    throw DoorFailure(code::NameNotSplit, "the caller's name \"" + name + "\" in " +
                                              doorConfig.dropFilePath +
                                              " has no blank between first and last name");
  std::string padded = name + "  ";
  std::size_t doubleBlank = padded.find("  ", blank + 1);
  callerRecord.firstName = name.substr(0, blank);
  callerRecord.lastName = padded.substr(blank + 1, doubleBlank - blank - 1);
}

void applySpeedLock() {
  if (doorConfig.lockedSpeed != 0 && leadingNumber(callerRecord.connectSpeed) != 0)
    callerRecord.connectSpeed = numberText(static_cast<double>(doorConfig.lockedSpeed));
}

void decideLocalMode() {
  if (callerRecord.firstName == "SYSOP") {
    // The carrier is read before the door opens the line: the sysop at the console
    // with no modem connection runs the door locally.
    std::uint8_t status = platform.line->readIoPort(doorConfig.modemStatusPort);
    if (!(status & modemStatusCarrier)) callerRecord.localMode = true;
    callerRecord.firstName = doorConfig.sysopFirstName;
    callerRecord.lastName = doorConfig.sysopLastName;
  }
  if (leadingNumber(callerRecord.connectSpeed) < 1) callerRecord.localMode = true;
}

void enterLocalWorkstationMode() {
  if (!doorConfig.line.is(LineKind::Local)) return;
  platform.console->write("LOCAL WORKSTATION MODE");
  platform.console->newLine();
  waitForInput(localModePauseMs);
  callerRecord.localMode = true;
}

void logCallStart() {
  // A number written by the door begins with a blank.
  std::string line =
      doorConfig.comPort + " at " + withoutLeadingBlanks(callerRecord.connectSpeed) + " bps";
  logEvent(
      "call start: caller \"" + callerRecord.firstName + " " + callerRecord.lastName +
      "\", drop file " + doorConfig.dropFilePath + " (" +
      dropFileKindName(doorConfig.dropFileKind) + "), " +
      (callerRecord.localMode ? "local (" + localModeReason() + ")" : "remote on line " + line));
}

void openRemoteLink() {
  try {
    openCallLine(doorConfig.comPort + ":" + callerRecord.connectSpeed + lineSettingsText());
  } catch (const DoorFailure& failure) {
    // The trap's set-up message names the drop file; the line's own words say what
    // really happened.
    if (!failure.screenText.empty() && platform.console) {
      platform.console->write(failure.screenText);
      platform.console->newLine();
    }
    throw;
  }
}

}  // namespace zaq
