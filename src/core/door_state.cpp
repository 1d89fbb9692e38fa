#include "core/door_state.h"

namespace zaq {

DoorConfig doorConfig;
CallerRecord callerRecord;
SetupStage setupStage = SetupStage::None;

}  // namespace zaq
