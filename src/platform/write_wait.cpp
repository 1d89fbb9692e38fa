#include "platform/write_wait.h"

#include <cerrno>

#include "platform/end_signals.h"
#include "platform/system_clock.h"
#include "core/failure.h"

namespace zaq {

bool waitUntilWritable(int fd, double lastProgress, int timeoutMs) {
  int leftMs = static_cast<int>((lastProgress + timeoutMs / 1000.0 - monotonicNow()) * 1000.0);
  if (leftMs <= 0) return false;
  pollfd writable{fd, POLLOUT, 0};
  // A poll that cannot wait on the line at all would turn the send into a spin of
  // writes for the whole time-out: the device is at fault.
  if (sleepUnlessEnded(&writable, 1, leftMs) < 0 && errno != EINTR) throw DoorFailure(code::DeviceFault);
  return true;
}

}  // namespace zaq
