// The end of set-up: the caller's name split and replaced for the sysop, the speed
// lock, local mode decided, the line opened at the caller's speed and format, the
// caller's time started, the status line, then the colour question and the title.
#include "setup/finish_setup.h"

#include "platform/platform.h"
#include "reader/reader.h"
#include "setup/door_state.h"
#include "setup/numbers.h"
#include "setup/start_up.h"
#include "setup/time_of_day.h"
#include "sysop/failure.h"
#include "sysop/hot_keys.h"
#include "sysop/time_limit.h"
#include "term/status_line.h"
#include "term/terminal_state.h"

namespace zaq {

namespace {

std::string lineSettingsText() {
  return callerRecord.eightBitLine ? ",N,8,1,CS,DS,CD" : ",E,7,1,CS,DS,CD";
}

// How long "LOCAL WORKSTATION MODE" stays before the title clears it.
constexpr int localModePauseMs = 700;

}  // namespace

// First name: everything before the first blank. Last name: from after that blank to
// the first double blank, so the blanks the readers append end it.
void splitCallerName() {
  const std::string& name = callerRecord.callerName;
  std::size_t blank = name.find(' ');
  if (blank == std::string::npos) throw DoorFailure(code::NameNotSplit, "caller name without a blank");
  std::string padded = name + "  ";
  std::size_t doubleBlank = padded.find("  ", blank + 1);
  callerRecord.firstName = name.substr(0, blank);
  callerRecord.lastName = padded.substr(blank + 1, doubleBlank - blank - 1);
}

void openRemoteLink() {
  platform.line->open(doorConfig.comPort + ":" + callerRecord.connectSpeed + lineSettingsText());
}

void finishSetup() {
  setupStage = SetupStage::RbbsRecord;
  pollingPoint();
  splitCallerName();
  dropFile.reset();

  pollingPoint();
  if (doorConfig.lockedSpeed != 0 && leadingNumber(callerRecord.connectSpeed) != 0)
    callerRecord.connectSpeed = numberText(static_cast<double>(doorConfig.lockedSpeed));
  timeLimit.warnMinutes = 5;
  terminalState.sendLineFeeds = true;
  callerRecord.localMode = false;

  pollingPoint();
  if (callerRecord.firstName == "SYSOP") {
    // The carrier is read before the door opens the line: the sysop at the console
    // with no modem connection runs the door locally.
    std::uint8_t status = platform.line->readIoPort(doorConfig.modemStatusPort);
    if (!(status & modemStatusCarrier)) callerRecord.localMode = true;
    callerRecord.firstName = doorConfig.sysopFirstName;
    callerRecord.lastName = doorConfig.sysopLastName;
  }
  if (leadingNumber(callerRecord.connectSpeed) < 1) callerRecord.localMode = true;

  pollingPoint();
  if (doorConfig.comPort == "COM0") {
    platform.console->write("LOCAL WORKSTATION MODE");
    platform.console->newLine();
    waitForInput(localModePauseMs);
    callerRecord.localMode = true;
  }

  pollingPoint();
  if (!callerRecord.localMode) openRemoteLink();

  setupStage = SetupStage::None;
  pollingPoint();
  startTimeLimit();
  terminalState.linesSincePause = 0;
  properCase(callerRecord.firstName);
  properCase(callerRecord.lastName);
  callerRecord.timeOn = timeText();
  pollingPoint();
  if (callerRecord.snoop || callerRecord.localMode) drawStatusLine();
  pollingPoint();
  askColour();
  pollingPoint();
  startTimeLimit();
  showTitle();
}

}  // namespace zaq
