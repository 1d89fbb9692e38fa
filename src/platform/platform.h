// The services the door runs on, installed once by main (or by a test).
#pragma once

#include <string>

#include "core/clock.h"
#include "platform/local_console.h"
#include "platform/remote_link.h"

namespace zaq {

struct Platform {
  LocalConsole* console = nullptr;
  RemoteLink* line = nullptr;  // null until DOOR.DEF has named the line
  Clock* clock = nullptr;
  // The sysop's hot keys, run between the door's steps; installed by the call, so that
  // the lower layers can reach them without depending on them.
  void (*pollingPoint)() = nullptr;
};

extern Platform platform;

// Creates platform.line for the line that DOOR.DEF names (comPort), unless a line is
// installed already (a test's). Called by start-up once DOOR.DEF has been read.
void connectLineService(const std::string& comPort);

// Runs the installed polling point; nothing while none is installed.
void runPollingPoint();

// Whether the line has been opened (set-up opens it unless the call is local).
bool lineIsOpen();

// One pause of a wait loop: sleeps until a key, a received byte, a hang-up or
// timeoutMs, whichever comes first.
void waitForInput(int timeoutMs);
// The same for a wait that reads the local keyboard only: the line is not watched, so
// bytes the caller sends meanwhile do not cut every pause short.
void waitForKeyboard(int timeoutMs);

}  // namespace zaq
