#include "platform/write_wait.h"

#include <poll.h>

#include "platform/system_clock.h"

namespace zaq {

bool waitUntilWritable(int fd, double lastProgress, int timeoutMs) {
  int leftMs = static_cast<int>((lastProgress + timeoutMs / 1000.0 - monotonicNow()) * 1000.0);
  if (leftMs <= 0) return false;
  pollfd writable{fd, POLLOUT, 0};
  poll(&writable, 1, leftMs);
  return true;
}

}  // namespace zaq
