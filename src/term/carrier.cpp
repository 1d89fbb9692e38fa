// The carrier check and the two ways the door ends besides the return to the BBS.
#include "term/carrier.h"

#include <string>

#include "core/door_state.h"
#include "core/failure.h"
#include "files/call_log.h"
#include "files/open_files.h"
#include "files/sysop_notes.h"
#include "platform/end_signals.h"
#include "platform/platform.h"
#include "platform/system_clock.h"

namespace zaq {

namespace {

// Why the call is over as for a lost carrier, or nothing when it is not: an end
// signal (the BBS dropping the node) counts as that, in local mode too, and so does a
// local call without a keyboard, which nobody can answer.
std::string carrierLostReason() {
  if (endSignal) return "hang-up signal " + endSignalName(endSignal);
  if (callerRecord.localMode)
    return platform.console->hasKeyboard()
               ? ""
               : "a local call on a door without a sysop terminal, which nobody can answer";
  if (lineIsOpen() && !(platform.line->readIoPort(doorConfig.modemStatusPort) & modemStatusCarrier))
    return "carrier lost";
  return "";
}

// Out of line, so that the check after every output stays a few instructions.
[[gnu::noinline]] void endIfCarrierLost() {
  std::string reason = carrierLostReason();
  if (reason.empty()) return;
  if (callerRecord.localMode && !endSignal)
    noteSetUpFailure("the call is local (line " + doorConfig.comPort + ", " +
                     (callerRecord.door32Local.empty()
                          ? "caller's speed \"" + callerRecord.connectSpeed + "\""
                          : callerRecord.door32Local) +
                     ") but the door has no sysop terminal: it ended");
  logCallEnd(reason);
  if (callerRecord.snoop) {
    platform.console->write("(**CARRIER DROPPED**)");
    platform.console->newLine();
  }
  endDoor();
}

}  // namespace

bool carrierStandsAt(std::int64_t now) {
  return !endSignal && !callerRecord.localMode && platform.line &&
         platform.line->carrierSteadyAt(now);
}

void checkCarrier() {
  // After most outputs the line's last look still stands: nothing to ask.
  if (carrierStandsAt(coarseMonotonicNs())) return;
  endIfCarrierLost();
}

void endDoor() {
  closeEverything();
  throw DoorEnded{};
}

void endDoorKeepingLine() {
  closeEverything();
  // Raise DTR again after the close, so the BBS gets the caller back on line. Left out
  // while DOOR.DEF has not yet given the register addresses.
  if (doorConfig.modemControlPort != 0 && platform.line) {
    std::uint8_t control = platform.line->readIoPort(doorConfig.modemControlPort);
    platform.line->writeIoPort(doorConfig.modemControlPort, control | modemControlDtr);
  }
  throw DoorEnded{};
}

}  // namespace zaq
