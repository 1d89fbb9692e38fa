// A few fixed slots of terminal settings, and handlers that put them back using only
// calls that are safe in a signal handler (write, tcsetattr). Crash signals are then
// raised again with their default action, so a crash still shows as one.
#include "platform/terminal_restore.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace zaq {

namespace {

struct RestoreSlot {
  volatile sig_atomic_t used = 0;
  int fd = -1;
  termios settings{};
  int writeFd = -1;
  char farewell[256] = {};
  std::size_t farewellLength = 0;
};

RestoreSlot slots[4];

}  // namespace

void restoreKeptTerminals() {
  for (auto& slot : slots) {
    if (!slot.used) continue;
    slot.used = 0;
    if (slot.writeFd >= 0 && slot.farewellLength > 0) {
      ssize_t ignored = write(slot.writeFd, slot.farewell, slot.farewellLength);
      (void)ignored;
    }
    tcsetattr(slot.fd, TCSANOW, &slot.settings);
  }
}

namespace {

void onCrash(int signalNumber) {
  restoreKeptTerminals();
  std::signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void installHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  std::atexit(restoreKeptTerminals);
  for (int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(crash, onCrash);
}

}  // namespace

int keepForRestore(int fd, const termios& settings, int writeFd, std::string_view farewell) {
  installHandlers();
  for (int index = 0; index < static_cast<int>(std::size(slots)); ++index) {
    RestoreSlot& slot = slots[index];
    if (slot.used) continue;
    slot.fd = fd;
    slot.settings = settings;
    slot.writeFd = writeFd;
    slot.farewellLength = farewell.size() < sizeof slot.farewell ? farewell.size() : 0;
    if (slot.farewellLength > 0) std::memcpy(slot.farewell, farewell.data(), slot.farewellLength);
    slot.used = 1;
    return index;
  }
  return -1;
}

void forgetRestore(int slot) {
  if (slot >= 0 && slot < static_cast<int>(std::size(slots))) slots[slot].used = 0;
}

}  // namespace zaq
