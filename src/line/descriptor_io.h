// The one way the lines send to and receive from the caller over a non-blocking
// descriptor: a send loop that waits out a full device, one bounded read, and the
// bounded queue of received bytes the door takes its keys from.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/end_signals.h"

namespace zaq {

// How many received bytes a line holds for the door at most.
inline constexpr std::size_t receiveQueueCapacity = 4096;

struct Received {
  std::size_t bytes = 0;
  bool callerGone = false;  // end of the stream, or an error other than "nothing now"
  // The read took all the descriptor had (fewer bytes than asked for, or none for
  // now): another read finds nothing until a wait on the descriptor has woken.
  bool tookAll = false;
};

// The caller's bytes that the door has not taken yet. A line reads its descriptor
// only while there is room, so a flood stays in the kernel, whose flow control (a
// terminal's buffer, TCP's window) holds the caller back.
class ReceiveQueue {
 public:
  std::size_t size() const { return count_; }
  std::size_t room() const { return bytes_.size() - count_; }
  void push(unsigned char byte);  // only when room() > 0
  unsigned char take();           // the oldest byte; 0 when there is none
  void clear() { first_ = count_ = 0; }
  // Whether the queue has room for a read: it is at most half full, so that a flood
  // is read in pieces of half the queue or more, not a byte at a time.
  bool wantsMore() const { return count_ <= bytes_.size() / 2; }
  // One read from fd into the room there is, when the queue wants more.
  Received fillFrom(int fd);

 private:
  std::array<unsigned char, receiveQueueCapacity> bytes_{};
  std::size_t first_ = 0, count_ = 0;
};

// The input part every line shares: the queue of received bytes, and when to read
// again. Bytes already read are served first; the line reads again once they are
// taken, so that a key read by the carrier check is echoed with no read in between,
// and after a read that took all there was only once a wait on the line's descriptor
// has woken (or a carrier look reads), so that a wait for a key is one poll and one
// read, with no read between that finds nothing.
class LineInput {
 public:
  // How many bytes wait for the door, after one more read (`read`, which hands its
  // result to tookRead) when none are queued and another read may find some.
  template <typename Read>
  int bytesWaiting(Read read) {
    if (queue.size() == 0 && !tookAll_) read();
    return static_cast<int>(queue.size());
  }
  // The oldest byte, 0 when there is none after a read as bytesWaiting makes.
  template <typename Read>
  unsigned char takeByte(Read read) {
    if (queue.size() == 0) bytesWaiting(read);
    return queue.take();
  }
  // What a read of the line's descriptor found.
  void tookRead(const Received& got) { tookAll_ = got.tookAll; }
  // A wait on the line's descriptor has woken.
  void descriptorWoke() { tookAll_ = false; }
  // A new connection: nothing queued, and the next ask reads.
  void clear() {
    queue.clear();
    tookAll_ = false;
  }

  ReceiveQueue queue;

 private:
  bool tookAll_ = false;  // the last read took all the descriptor had
};

// One read of at most `limit` bytes from fd, retried when a signal interrupts it.
Received receiveSome(int fd, void* buffer, std::size_t limit);

// Whether the far end is still there: no hang-up, shut-down or error on either
// descriptor (the same one twice for a line of one descriptor). Bytes still waiting
// to be read do not hide a hang-up.
bool farEndPresent(int inFd, int outFd);

// How often a line looks at its far end for the carrier check, which runs after every
// output: at most once a millisecond, and in practice once a tick of the coarse clock,
// so that a bulletin's lines cost no system call for it. Between looks a
// hang-up shows as an error from the next send (a pipe's or socket's EPIPE or reset,
// which is the caller gone; a terminal's EIO, after which the next check looks) or as
// the end of input on the next read.
class CarrierLooks {
 public:
  // Starts a look and says so (true) when the coarse clock has moved a millisecond or
  // more since the last one; false while it has not.
  bool startLookIfDue();
  // When the next look is due, in coarseMonotonicNs(); 0 when the next check looks.
  std::int64_t nextLookNs() const { return lastLookNs_ < 0 ? 0 : lastLookNs_ + lookEveryNs; }
  // The next check looks, however soon it comes: a send has failed.
  void lookNext() { lastLookNs_ = -1; }

 private:
  static constexpr std::int64_t lookEveryNs = 1'000'000;
  std::int64_t lastLookNs_ = -1;  // coarseMonotonicNs() of the last look; none yet
};

enum class SendEnd {
  AllSent,
  WouldWait,   // fd took no more, and the send was not to wait
  CallerGone,  // an error that says the caller has hung up; the rest is dropped
  Dropped,     // an end signal came, or an ignored failure (57): the rest is dropped
};

struct SendResult {
  std::size_t sent = 0;
  SendEnd end = SendEnd::AllSent;
};

// One write (a socket's send, without SIGPIPE) of bytes.
inline ssize_t writeSome(int fd, bool socket, std::string_view bytes) {
  return socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                : write(fd, bytes.data(), bytes.size());
}

// The rest of a send after a first write that did not take it all (`written` bytes, or
// -1 with errno saying why): more writes, waits for room, the end of the send.
SendResult sendRest(int fd, bool socket, std::string_view bytes, ssize_t written, int waitMs);

// Writes bytes to fd in order (with send() and no SIGPIPE when it is a socket). While
// fd takes no more, waits when waitMs > 0, until it has taken nothing for waitMs:
// failure 24 (thrown). Any other error is the line's failure for it
// (lineFailureCodeForErrno), thrown, or ignored for 57. Inline, as far as the first
// write, which takes most sends whole: every output passes here.
inline SendResult sendAll(int fd, bool socket, std::string_view bytes, int waitMs) {
  if (bytes.empty()) return {};
  // After an end signal the caller counts as gone: what is left unsent is dropped.
  if (endSignal) return {0, SendEnd::Dropped};
  const ssize_t written = writeSome(fd, socket, bytes);
  if (written == static_cast<ssize_t>(bytes.size())) return {bytes.size(), SendEnd::AllSent};
  return sendRest(fd, socket, bytes, written, waitMs);
}

}  // namespace zaq
