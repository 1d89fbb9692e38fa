// A few fixed slots of terminal settings, and handlers that put them back using only
// calls that are safe in a signal handler (write, tcsetattr). Crash signals are then
// raised again with their default action, so a crash still shows as one.
#include "platform/terminal_restore.h"

#include <unistd.h>

#include <atomic>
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
  volatile sig_atomic_t farewellLength = 0;  // set last, once the bytes are in place
};

RestoreSlot slots[4];

}  // namespace

void restoreKeptTerminals() {
  for (auto& slot : slots) {
    if (!slot.used) continue;
    slot.used = 0;
    if (slot.farewellLength > 0) {
      ssize_t ignored =
          write(slot.writeFd, slot.farewell, static_cast<std::size_t>(slot.farewellLength));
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

int keepForRestore(int fd, const termios& settings) {
  installHandlers();
  for (int index = 0; index < static_cast<int>(std::size(slots)); ++index) {
    RestoreSlot& slot = slots[index];
    if (slot.used) continue;
    slot.fd = fd;
    slot.settings = settings;
    slot.farewellLength = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;
    return index;
  }
  return -1;
}

void addRestoreFarewell(int slot, int writeFd, std::string_view farewell) {
  if (slot < 0 || slot >= static_cast<int>(std::size(slots)) ||
      farewell.size() >= sizeof slots[slot].farewell)
    return;
  RestoreSlot& kept = slots[slot];
  kept.writeFd = writeFd;
  std::memcpy(kept.farewell, farewell.data(), farewell.size());
  std::atomic_signal_fence(std::memory_order_seq_cst);
  kept.farewellLength = static_cast<sig_atomic_t>(farewell.size());
}

void forgetRestore(int slot) {
  if (slot >= 0 && slot < static_cast<int>(std::size(slots))) slots[slot].used = 0;
}

}  // namespace zaq
