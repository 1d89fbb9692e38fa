// The line over a terminal device: opened and locked when first needed, HUPCL
// cleared, raw mode at the configured speed and format; receiving, sending and the
// two UART registers are the descriptor line's, over the device.
#include "line/serial_line.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <cstring>

#include "core/failure.h"
#include "line/terminal_device.h"

namespace zaq {

// The device's descriptor is both ways of the line, once acquired.
SerialLine::SerialLine(std::string devicePath, int sendTimeoutMs)
    : DescriptorLine(-1, -1, sendTimeoutMs), devicePath_(std::move(devicePath)) {}

SerialLine::~SerialLine() { close(); }

SerialLine::Acquired SerialLine::acquireDevice() {
  if (device_.get() >= 0) return Acquired::Yes;
  OwnedFd device{::open(devicePath_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  const int fd = device.get();
  if (fd < 0) {
    problem_ = std::strerror(errno);
    return Acquired::Unavailable;
  }
  // Nothing is written to or read from what is not a terminal: a drop file or a
  // bulletin named as the line by mistake stays as it is.
  if (std::string kind = notATerminal(fd); !kind.empty()) {
    problem_ = kind;
    return Acquired::Unavailable;
  }
  // One program at a time on a port: a second door, or any program that locks the
  // device the same way, is refused instead of reading the caller's keys too. The
  // lock goes with the descriptor, however the door ends.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    problem_ = std::strerror(errno);
    return held ? Acquired::Locked : Acquired::Unavailable;
  }
  // Opening raised DTR; the last close must not lower it again, or the caller would be
  // hung up as the door ends. A device that will not keep DTR up is not used.
  termios settings{};
  if (tcgetattr(fd, &settings) == 0 && (settings.c_cflag & HUPCL)) {
    settings.c_cflag &= ~HUPCL;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
      problem_ = std::strerror(errno);
      return Acquired::Unavailable;
    }
  }
  inFd_ = outFd_ = fd;
  device_.reset(device.release());
  return Acquired::Yes;
}

void SerialLine::open(const std::string& spec) {
  std::optional<LineSettings> settings = parseLineSpec(spec);
  if (!settings)
    throw DoorFailure(code::LineNotOpened,
                      "cannot open line " + devicePath_ + " with \"" + spec +
                          "\": the caller's speed is not a number of bits per second");
  Acquired acquired = acquireDevice();
  if (acquired == Acquired::Locked) {
    // The trap's set-up message names the drop file; the screen text says what really
    // happened.
    throw DoorFailure(code::LineInUse, devicePath_ + " is in use by another program",
                      devicePath_ + " IS IN USE BY ANOTHER PROGRAM");
  }
  if (acquired != Acquired::Yes)
    throw DoorFailure(code::LineNotOpened, "cannot open line " + devicePath_ + ": " + problem_);
  speedSet_ = rawMode_.apply(inFd_, *settings);
  open_ = true;
}

void SerialLine::close() {
  if (!open_) return;
  rawMode_.giveBack();
  open_ = false;
}

}  // namespace zaq
