#include "platform/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "platform/own_descriptors.h"
#include "platform/terminal_restore.h"

namespace zaq {

volatile sig_atomic_t endSignal = 0;

namespace {

// Read end and write end of the pipe that wakes a sleep; -1 before installation.
int wakeReader = -1, wakeWriter = -1;
constexpr nfds_t mostWatched = 8;  // the pipe and the descriptors of the longest wait

void onEndSignal(int signalNumber) {
  if (endSignal) {
    restoreKeptTerminals();
    _exit(0);
  }
  endSignal = signalNumber;
  const int savedErrno = errno;
  const char wake = 1;
  // A full pipe already wakes every sleep.
  [[maybe_unused]] ssize_t ignored = write(wakeWriter, &wake, 1);
  errno = savedErrno;
}

// The SIGWINCH handler that wakeSleepsOnResize found installed.
struct sigaction resizeHandlerBefore {};

void onResize(int signalNumber, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  const struct sigaction& before = resizeHandlerBefore;
  if (before.sa_flags & SA_SIGINFO)
    before.sa_sigaction(signalNumber, info, context);
  else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN)
    before.sa_handler(signalNumber);
  const char wake = 1;
  [[maybe_unused]] ssize_t ignored = write(wakeWriter, &wake, 1);
  errno = savedErrno;
}

void drainWakePipe() {
  char bytes[64];
  while (read(wakeReader, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

std::string endSignalName(int signalNumber) {
  switch (signalNumber) {
    case SIGHUP:
      return "SIGHUP";
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    default:
      return "signal " + std::to_string(signalNumber);
  }
}

void installEndSignalHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  int ends[2];
  // Without the pipe a sleep still ends on the signal's EINTR, only not in the narrow
  // window before it begins.
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeReader = aboveHostDescriptors(ends[0]);
    wakeWriter = aboveHostDescriptors(ends[1]);
  }
  // No SA_RESTART: a signal also cuts short a system call that is not a sleep.
  struct sigaction end {};
  end.sa_handler = onEndSignal;
  sigemptyset(&end.sa_mask);
  for (int signalNumber : {SIGHUP, SIGTERM, SIGINT}) sigaction(signalNumber, &end, nullptr);
}

void wakeSleepsOnResize() {
  struct sigaction current {};
  if (sigaction(SIGWINCH, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == onResize) return;  // already
  resizeHandlerBefore = current;
  struct sigaction waking {};
  waking.sa_sigaction = onResize;
  waking.sa_flags = SA_SIGINFO | (current.sa_flags & SA_RESTART);
  sigemptyset(&waking.sa_mask);
  sigaction(SIGWINCH, &waking, nullptr);
}

int sleepUnlessEnded(pollfd* fds, nfds_t count, int timeoutMs) {
  if (endSignal) return 0;
  std::array<pollfd, mostWatched> onStack;
  std::vector<pollfd> onHeap;
  pollfd* watched = onStack.data();
  if (count >= mostWatched) {
    onHeap.resize(count + 1);
    watched = onHeap.data();
  }
  for (nfds_t i = 0; i < count; ++i) watched[i] = fds[i];
  watched[count] = pollfd{wakeReader, POLLIN, 0};  // poll passes over a descriptor of -1
  int ready = poll(watched, count + 1, timeoutMs);
  if (ready > 0 && (watched[count].revents & POLLIN)) {
    drainWakePipe();
    --ready;
  }
  for (nfds_t i = 0; i < count; ++i) fds[i].revents = watched[i].revents;
  if (endSignal) {
    for (nfds_t i = 0; i < count; ++i) fds[i].revents = 0;
    return 0;
  }
  return ready;
}

}  // namespace zaq
