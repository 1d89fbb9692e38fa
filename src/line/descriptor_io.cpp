#include "line/descriptor_io.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/failure.h"
#include "platform/end_signals.h"
#include "platform/system_clock.h"

namespace zaq {

namespace {

// Sleeps until fd can take bytes again, or an end signal comes. False when nothing
// has been taken for timeoutMs since lastProgress (a monotonicNow() reading): the
// device has stalled. Failure 25 (thrown) when the descriptor cannot be waited on.
bool waitUntilWritable(int fd, double lastProgress, int timeoutMs) {
  int leftMs = static_cast<int>((lastProgress + timeoutMs / 1000.0 - monotonicNow()) * 1000.0);
  if (leftMs <= 0) return false;
  pollfd writable{fd, POLLOUT, 0};
  // A poll that cannot wait on the line at all would turn the send into a spin of
  // writes for the whole time-out: the device is at fault.
  if (sleepUnlessEnded(&writable, 1, leftMs) < 0 && errno != EINTR)
    throw DoorFailure(code::DeviceFault);
  return true;
}

}  // namespace

void ReceiveQueue::push(unsigned char byte) {
  bytes_[(first_ + count_) % bytes_.size()] = byte;
  ++count_;
}

unsigned char ReceiveQueue::take() {
  if (count_ == 0) return 0;
  unsigned char byte = bytes_[first_];
  first_ = (first_ + 1) % bytes_.size();
  --count_;
  return byte;
}

Received ReceiveQueue::fillFrom(int fd) {
  if (!wantsMore()) return {};
  const std::size_t end = (first_ + count_) % bytes_.size();
  // The free bytes from `end` on that lie in one piece.
  const std::size_t piece = end >= first_ ? bytes_.size() - end : first_ - end;
  Received got = receiveSome(fd, bytes_.data() + end, piece < room() ? piece : room());
  count_ += got.bytes;
  return got;
}

Received receiveSome(int fd, void* buffer, std::size_t limit) {
  for (;;) {
    ssize_t got = read(fd, buffer, limit);
    if (got > 0)
      return Received{static_cast<std::size_t>(got), false, static_cast<std::size_t>(got) < limit};
    if (got < 0 && errno == EINTR) continue;
    // End of input, a reset, or EIO on a pseudo-terminal whose other side has closed.
    const bool nothingNow = got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    return Received{0, !nothingNow, nothingNow};
  }
}

bool farEndPresent(int inFd, int outFd) {
  pollfd ends[2] = {{inFd, POLLRDHUP, 0}, {outFd != inFd ? outFd : -1, 0, 0}};
  // A poll that fails sees nothing: the next check asks again.
  poll(ends, 2, 0);
  for (const auto& end : ends)
    if (end.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) return false;
  return true;
}

bool CarrierLooks::startLookIfDue() {
  const std::int64_t now = coarseMonotonicNs();
  if (lastLookNs_ >= 0 && now - lastLookNs_ < lookEveryNs) return false;
  lastLookNs_ = now;
  return true;
}

SendResult sendRest(int fd, bool socket, std::string_view bytes, ssize_t written, int waitMs) {
  SendResult result;
  // The clock is read only when a write would wait: the time-out then counts from the
  // first write that found the line full, a system call after the last progress.
  double lastProgress = -1;
  for (;;) {
    if (written > 0) {
      result.sent += static_cast<std::size_t>(written);
      lastProgress = -1;
      if (result.sent == bytes.size()) return result;
    } else if (int error = written < 0 ? errno : EAGAIN; error == EAGAIN || error == EWOULDBLOCK) {
      if (waitMs <= 0) {
        result.end = SendEnd::WouldWait;
        return result;
      }
      if (lastProgress < 0) lastProgress = monotonicNow();
      if (!waitUntilWritable(fd, lastProgress, waitMs))
        throw DoorFailure(code::DeviceTimeout, "the caller took no byte for " +
                                                   std::to_string(waitMs / 1000) + " seconds");
    } else if (error != EINTR) {
      // The caller has gone: not an error here, the carrier check after this output ends
      // the call.
      int failure = lineFailureCodeForErrno(error);
      result.end = failure == 0 ? SendEnd::CallerGone : SendEnd::Dropped;
      if (failure != 0) raiseFailure(failure);
      return result;
    }
    // After an end signal the caller counts as gone: what is left unsent is dropped.
    if (endSignal) {
      result.end = SendEnd::Dropped;
      return result;
    }
    written = writeSome(fd, socket, bytes.substr(result.sent));
  }
}

}  // namespace zaq
