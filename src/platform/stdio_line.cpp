// The STDIO line: the standard descriptors made non-blocking for the call, the same
// send and bounded receive as every line, and carrier as the far end's presence. A
// write to a pipe whose reader has gone comes back as EPIPE because main ignores
// SIGPIPE.
#include "platform/stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/failure.h"

namespace zaq {

namespace {

bool addNonBlocking(int fd, int flags) { return fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0; }

bool isSocket(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

// One descriptor twice, or two open on the same socket, terminal or file.
bool sameFile(int a, int b) {
  if (a == b) return true;
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace

void StdioLine::open(const std::string& spec) {
  std::optional<LineSettings> settings = parseLineSpec(spec);
  if (!settings)
    throw DoorFailure(code::LineNotOpened,
                      "cannot open line STDIO with \"" + spec + "\": the caller's speed is not a number of bits per second");
  if (isatty(inFd_)) rawMode_.apply(inFd_, *settings);
  // A descriptor left blocking would let one read or write hang the door for good.
  // Both read before either is set: the two are often one open file.
  savedInFlags_ = fcntl(inFd_, F_GETFL);
  savedOutFlags_ = fcntl(outFd_, F_GETFL);
  if (savedInFlags_ < 0 || savedOutFlags_ < 0 || !addNonBlocking(inFd_, savedInFlags_) ||
      !addNonBlocking(outFd_, savedOutFlags_)) {
    const int error = errno;
    giveFlagsBack();
    rawMode_.giveBack();
    throw DoorFailure(code::LineNotOpened, std::string("cannot set up STDIO: ") + std::strerror(error));
  }
  outIsSocket_ = isSocket(outFd_);
  // A socket's or a terminal's reads end when the far end hangs up; a file's or
  // /dev/null's end at once, hung up or not.
  oneConnection_ = sameFile(inFd_, outFd_) && (outIsSocket_ || isatty(inFd_));
  open_ = true;
}

void StdioLine::giveFlagsBack() {
  // Put back as the door ends: a descriptor that refuses stays non-blocking, which
  // the BBS, reading or writing it after the door, copes with as for any socket.
  if (savedInFlags_ >= 0) fcntl(inFd_, F_SETFL, savedInFlags_);
  if (savedOutFlags_ >= 0) fcntl(outFd_, F_SETFL, savedOutFlags_);
  savedInFlags_ = savedOutFlags_ = -1;
}

void StdioLine::close() {
  if (!open_) return;
  rawMode_.giveBack();
  giveFlagsBack();
  open_ = false;
}

void StdioLine::send(std::string_view bytes) {
  if (!open_ || farEndGone_) return;
  const SendEnd end = sendAll(outFd_, outIsSocket_, bytes, sendTimeoutMs_).end;
  if (end == SendEnd::CallerGone) farEndGone_ = true;
  if (end != SendEnd::AllSent) looks_.lookNext();
}

void StdioLine::fill() {
  if (open_ && !farEndGone_ && received_.fillFrom(inFd_).callerGone) farEndGone_ = true;
}

// Bytes already read are served first; input is read again once they are taken, so
// that a key read by the carrier check is echoed with no read in between.
int StdioLine::bytesWaiting() {
  if (received_.size() == 0) fill();
  return static_cast<int>(received_.size());
}

unsigned char StdioLine::receiveByte() {
  if (received_.size() == 0) bytesWaiting();
  return received_.take();
}

// Asked once, as on the serial line.
bool StdioLine::hasModemLines() {
  if (!modemLines_) modemLines_ = modemLines(inFd_).has_value();
  return *modemLines_;
}

// On one connection a look is a read: once the far end has gone it gives the end of
// input or an error, as a poll would, and a key it finds is the one the door takes next.
// Otherwise (two pipes, say, where a read would not see the reader of output gone), and
// before the line is open or with the receive queue full, the look polls both.
std::optional<int> StdioLine::currentModemLines() {
  if (looks_.due() || !lastModemLines_) lastModemLines_ = modemLines(inFd_);
  return lastModemLines_;
}

bool StdioLine::carrierPresent() {
  if (!farEndGone_ && looks_.due()) {
    if (open_ && oneConnection_ && received_.wantsMore())
      fill();
    else if (!farEndPresent(inFd_, outFd_))
      farEndGone_ = true;
  }
  return !farEndGone_;
}

std::uint8_t StdioLine::readIoPort(std::uint16_t address) {
  const bool status = isModemStatusAddress(address);
  if (!status && !isModemControlAddress(address)) return 0xFF;
  if (!hasModemLines()) {
    if (status) return carrierPresent() ? 0xB0 : 0x00;
    return dtr_ ? modemControlDtr : 0;
  }
  int lines = currentModemLines().value_or(0);
  return status ? modemStatusOf(lines) : modemControlOf(lines);
}

void StdioLine::writeIoPort(std::uint16_t address, std::uint8_t value) {
  if (!isModemControlAddress(address)) return;
  const bool on = (value & modemControlDtr) != 0;
  // As on the serial line: refused at the hand-back, with nobody left to tell.
  if (hasModemLines() && !setDtr(inFd_, on)) return;
  lastModemLines_.reset();  // DTR reads back as set
  dtr_ = on;
}

}  // namespace zaq
