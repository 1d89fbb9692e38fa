#include "core/door_state.h"

namespace zaq {

DoorConfig doorConfig;
CallerRecord callerRecord;
SetupStage setupStage = SetupStage::None;

void nameTheLine(const std::string& name) {
  doorConfig.comPort = name;
  doorConfig.line = parseLineName(name);
}

std::string inactivityLogOffText() {
  return "NO INPUT IN " + doorConfig.inactivityMinutesText + " MINUTES! YOU'RE LOGGED OFF!";
}

}  // namespace zaq
