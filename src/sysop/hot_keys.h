// The sysop's hot keys F8 (force-off), F9 (snoop) and F10 (chat), and the polling
// point at which a pressed key's action runs.
#pragma once

#include "platform/local_console.h"

namespace zaq {

// Called by the door between its steps: takes the console's hot-key presses and runs
// the actions of pending keys. A key whose action is running is held and runs once
// after it; the other keys stay live.
void pollingPoint();

void forceOff();
void toggleSnoop();
void sysopChat();

// Forgets pending and running keys (call/call_state.h).
void resetHotKeys();

}  // namespace zaq
