// The services the door runs on, installed once by main (or by a test).
#pragma once

#include "platform/clock.h"
#include "platform/local_console.h"
#include "platform/remote_link.h"

namespace zaq {

struct Platform {
  LocalConsole* console = nullptr;
  RemoteLink* line = nullptr;  // null until DOOR.DEF has named the line
  Clock* clock = nullptr;
};

extern Platform platform;

// One pause of a wait loop: sleeps until a key, a received byte, a hang-up or
// timeoutMs, whichever comes first.
void waitForInput(int timeoutMs);

}  // namespace zaq
