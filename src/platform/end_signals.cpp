#include "platform/end_signals.h"

#include <unistd.h>

#include "platform/terminal_restore.h"

namespace zaq {

volatile sig_atomic_t hangUpRequested = 0;

namespace {

void onEndSignal(int) {
  if (hangUpRequested) {
    restoreKeptTerminals();
    _exit(0);
  }
  hangUpRequested = 1;
}

}  // namespace

void installEndSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  // No SA_RESTART: a signal cuts the current sleep short, so the door notices it at once.
  struct sigaction end {};
  end.sa_handler = onEndSignal;
  sigemptyset(&end.sa_mask);
  for (int signalNumber : {SIGHUP, SIGTERM, SIGINT}) sigaction(signalNumber, &end, nullptr);
}

}  // namespace zaq
