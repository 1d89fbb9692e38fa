// The carrier check, and the two ways the door ends without a farewell: endDoor
// (inactivity, carrier loss, time limit, a logged failure) and endDoorKeepingLine (the
// caller handed back with DTR raised). The return to the BBS is input.h's.
#pragma once

#include <cstdint>

namespace zaq {

// Ends the call as for a lost carrier when the carrier is gone, an end signal has come,
// or a local call has no keyboard; returns otherwise.
void checkCarrier();
// Whether checkCarrier would return at once at coarseMonotonicNs() `now`: no end
// signal, a remote call, and the line's last look still stands.
bool carrierStandsAt(std::int64_t now);

// Neither returns: they throw DoorEnded after closeEverything.
[[noreturn]] void endDoor();
[[noreturn]] void endDoorKeepingLine();

}  // namespace zaq
