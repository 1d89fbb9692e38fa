#include "call/call.h"

#include <cstdio>
#include <vector>

#include "core/door_state.h"
#include "core/failure.h"
#include "files/call_log.h"
#include "files/open_files.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "reader/reader.h"
#include "setup/drop_files.h"
#include "setup/finish_setup.h"
#include "setup/setup_check.h"
#include "setup/start_up.h"
#include "setup/store_callers.h"
#include "sysop/error_trap.h"
#include "sysop/hot_keys.h"
#include "sysop/time_limit.h"
#include "term/caller_charset.h"
#include "term/caller_screen.h"
#include "term/carrier.h"
#include "term/input.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/terminal_state.h"
#include "text/control_characters.h"

namespace zaq {

void installCallHooks() {
  platform.pollingPoint = pollingPoint;
  clearOutputChecks();
  addOutputCheck({[](double) { checkCarrier(); }, true, false, carrierStandsAt});
  addOutputCheck({checkTimeLimit, false, true});
  addOutputCheck({checkTimeWarning, false, true});
}

void finishSetup() {
  setupStage = dropFileStage(DropFileKind::RbbsRecord);
  pollingPoint();
  splitCallerName();
  openFiles.dropFile.reset();

  pollingPoint();
  applySpeedLock();
  timeLimit.warnMinutes = 5;
  terminalState.sendLineFeeds = true;
  callerRecord.localMode = false;

  pollingPoint();
  decideLocalMode();

  pollingPoint();
  enterLocalWorkstationMode();

  pollingPoint();
  if (!callerRecord.localMode) openRemoteLink();

  setupStage = SetupStage::None;
  pollingPoint();
  startTimeLimit();
  properCase(callerRecord.firstName);
  properCase(callerRecord.lastName);
  callerRecord.timeOn = timeText();
  logCallStart();
  pollingPoint();
  if (callerRecord.snoop || callerRecord.localMode) drawStatusLine();
  pollingPoint();
  chooseCallerCharset();
  if (callerConnected()) logEvent("caller's character set: " + callerCharsetDescription());
  updateCallerScreen();
  askColour();
  pollingPoint();
  startTimeLimit();
  showTitle();
}

void runMainMenuLoop(int firstFailure, const std::string& firstCause) {
  int pending = firstFailure;
  std::string pendingCause = firstCause;
  for (;;) {
    try {
      if (pending != 0) {
        int failureCode = pending;
        pending = 0;
        handleError(failureCode, pendingCause);
      }
      showMainMenu();
    } catch (const ReturnToMenu&) {
      // a Q at the page prompt: the menu is drawn again
    } catch (const DoorFailure& failure) {
      pending = failure.code;
      pendingCause = failure.what();
    }
  }
}

namespace {

int runCheck(const CommandLine& commandLine) {
  std::vector<std::string> bulletins;
  for (const MenuEntry& entry : menuEntries)
    if (!entry.fileName.empty()) bulletins.emplace_back(entry.fileName);
  return runSetupCheck(commandLine, bulletins, stdout);
}

}  // namespace

std::optional<int> takeCommandLine(const std::vector<std::string>& words,
                                   CommandLine& commandLine) {
  commandLine = parseCommandLine(words);
  if (commandLine.error.empty()) {
    if (commandLine.help || commandLine.version) {
      std::fputs((commandLine.help ? usageText() : versionText()).c_str(), stdout);
      return 0;
    }
    commandLine.error = enterDoorDirectory(commandLine);
  }
  if (!commandLine.error.empty()) {
    std::fprintf(stderr, "zaqreader: %s\n", controlsAsQuestionMarks(commandLine.error).c_str());
    return 2;
  }
  if (commandLine.charset) doorConfig.charset = *commandLine.charset;
  doorConfig.charsetGiven = commandLine.charset.has_value();
  doorConfig.screen = commandLine.screen;
  doorConfig.fixedScreen = commandLine.fixedScreen;
  doorConfig.delErases = commandLine.delErases;
  doorConfig.plainBulletins = commandLine.plainBulletins;
  if (commandLine.check) return runCheck(commandLine);
  if (commandLine.callers) return listCallers(stdout, stderr);
  if (commandLine.forgetCaller) return forgetCallerNamed(*commandLine.forgetCaller, stdout, stderr);
  return std::nullopt;
}

void runCall(const CommandLine& commandLine) {
  int setUpFailure = 0;
  std::string setUpCause;
  try {
    startUp(commandLine);
    finishSetup();
  } catch (const ReturnToMenu&) {
    // the title screen hands over to the menu
  } catch (const DoorFailure& failure) {
    setUpFailure = failure.code;
    setUpCause = failure.what();
  }
  runMainMenuLoop(setUpFailure, setUpCause);
}

}  // namespace zaq
