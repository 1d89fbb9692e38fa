#include "call/call.h"

#include "core/door_state.h"
#include "core/failure.h"
#include "platform/open_files.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "reader/reader.h"
#include "setup/finish_setup.h"
#include "setup/start_up.h"
#include "sysop/error_trap.h"
#include "sysop/hot_keys.h"
#include "sysop/time_limit.h"
#include "term/caller_charset.h"
#include "term/input.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/terminal_state.h"

namespace zaq {

void installCallHooks() {
  platform.pollingPoint = pollingPoint;
  clearOutputChecks();
  addOutputCheck({checkCarrier, true});
  addOutputCheck({checkTimeLimit, false, true});
  addOutputCheck({checkTimeWarning, false, true});
}

void finishSetup() {
  setupStage = SetupStage::RbbsRecord;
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
  pollingPoint();
  if (callerRecord.snoop || callerRecord.localMode) drawStatusLine();
  pollingPoint();
  chooseCallerCharset();
  askColour();
  pollingPoint();
  startTimeLimit();
  showTitle();
}

void runMainMenuLoop(int firstFailure) {
  int pending = firstFailure;
  for (;;) {
    try {
      if (pending != 0) {
        int failureCode = pending;
        pending = 0;
        handleError(failureCode);
      }
      showMainMenu();
    } catch (const ReturnToMenu&) {
      // a Q at the page prompt: the menu is drawn again
    } catch (const DoorFailure& failure) {
      pending = failure.code;
    }
  }
}

void runCall(const std::string& commandTail) {
  int setUpFailure = 0;
  try {
    startUp(commandTail);
    finishSetup();
  } catch (const ReturnToMenu&) {
    // the title screen hands over to the menu
  } catch (const DoorFailure& failure) {
    setUpFailure = failure.code;
  }
  runMainMenuLoop(setUpFailure);
}

}  // namespace zaq
