// The STDIO line: the standard descriptors made non-blocking for the call, the same
// send and bounded receive as every line, and carrier as the far end's presence. A
// write to a pipe whose reader has gone comes back as EPIPE because main ignores
// SIGPIPE.
#include "line/stdio_line.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/failure.h"
#include "platform/non_blocking.h"
#include "platform/same_file.h"

namespace zaq {

namespace {

bool isSocket(int fd) {
  struct stat status {};
  return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

void StdioLine::open(const std::string& spec) {
  std::optional<LineSettings> settings = parseLineSpec(spec);
  if (!settings)
    throw DoorFailure(code::LineNotOpened,
                      "cannot open line STDIO with \"" + spec +
                          "\": the caller's speed is not a number of bits per second");
  if (isatty(inFd_)) rawMode_.apply(inFd_, *settings);
  // A descriptor left blocking would let one read or write hang the door for good.
  // Both read before either is set: the two are often one open file.
  savedInFlags_ = fcntl(inFd_, F_GETFL);
  savedOutFlags_ = fcntl(outFd_, F_GETFL);
  if (savedInFlags_ < 0 || savedOutFlags_ < 0 || !setNonBlocking(inFd_) ||
      !setNonBlocking(outFd_)) {
    const int error = errno;
    giveFlagsBack();
    rawMode_.giveBack();
    throw DoorFailure(code::LineNotOpened,
                      std::string("cannot set up STDIO: ") + std::strerror(error));
  }
  outIsSocket_ = isSocket(outFd_);
  // One descriptor twice, or two open on the same socket, terminal or file. A socket's or
  // a terminal's reads end when the far end hangs up; a file's or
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

}  // namespace zaq
