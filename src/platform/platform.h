// The services the door runs on, installed once by main (or by a test).
#pragma once

#include <string>

#include "core/clock.h"
#include "core/line_name.h"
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
  // Called by start-up once DOOR.DEF has named the line, to make platform.line that
  // line; main installs the real one (setup/line_choice.h), tests keep their own line.
  void (*connectLine)(const LineName& name) = nullptr;
};

extern Platform platform;

// Runs the installed polling point; nothing while none is installed. Inline: every
// output passes here.
inline void runHotKeys() {
  if (platform.pollingPoint) platform.pollingPoint();
}

// Whether the line has been opened (set-up opens it unless the call is local). Inline:
// every output asks.
inline bool lineIsOpen() { return platform.line && platform.line->isOpen(); }

// One pause of a wait loop: sleeps until a key, a received byte, a hang-up or
// timeoutMs, whichever comes first.
void waitForInput(int timeoutMs);
// The same for a wait that reads the local keyboard only: the line is not watched, so
// bytes the caller sends meanwhile do not cut every pause short.
void waitForKeyboard(int timeoutMs);
// The same for a wait on one descriptor of the line's own (a listening socket, a
// connection not yet handed to the door) besides the keyboard.
void waitForDescriptor(int fd, int timeoutMs);

}  // namespace zaq
