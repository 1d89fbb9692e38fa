// The line over a terminal device: locked for the call, raw mode at the configured
// speed and format, a bounded receive queue filled from the device whenever the door
// asks, sending that waits out a full device, and the two UART registers served from
// the device's modem lines (or, where it has none, from whether the far end is still
// there).
#include "platform/serial_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/failure.h"
#include "platform/platform.h"

namespace zaq {

SerialLine::SerialLine(std::string devicePath, int sendTimeoutMs)
    : devicePath_(std::move(devicePath)), sendTimeoutMs_(sendTimeoutMs) {}

SerialLine::~SerialLine() {
  close();
  if (fd_ >= 0) ::close(fd_);
}

SerialLine::Acquired SerialLine::acquireDevice() {
  if (fd_ >= 0) return Acquired::Yes;
  int fd = ::open(devicePath_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    openError_ = errno;
    return Acquired::Unavailable;
  }
  // One program at a time on a port: a second door, or any program that locks the
  // device the same way, is refused instead of reading the caller's keys too. The
  // lock goes with the descriptor, however the door ends.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    openError_ = errno;
    ::close(fd);
    return held ? Acquired::Locked : Acquired::Unavailable;
  }
  // Opening raised DTR; the last close must not lower it again, or the caller would be
  // hung up as the door ends. A device that will not keep DTR up is not used.
  termios settings{};
  if (tcgetattr(fd, &settings) == 0 && (settings.c_cflag & HUPCL)) {
    settings.c_cflag &= ~HUPCL;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
      openError_ = errno;
      ::close(fd);
      return Acquired::Unavailable;
    }
  }
  fd_ = fd;
  dtr_ = true;
  return Acquired::Yes;
}

void SerialLine::open(const std::string& spec) {
  std::optional<LineSettings> settings = parseLineSpec(spec);
  if (!settings)
    throw DoorFailure(code::LineNotOpened, "cannot open line " + devicePath_ + " with \"" + spec +
                                               "\": the caller's speed is not a number of bits per second");
  Acquired acquired = acquireDevice();
  if (acquired == Acquired::Locked) {
    // The trap's set-up message names the drop file; this says what really happened.
    if (platform.console) {
      platform.console->write(devicePath_ + " IS IN USE BY ANOTHER PROGRAM");
      platform.console->newLine();
    }
    throw DoorFailure(code::LineInUse, devicePath_ + " is in use by another program");
  }
  if (acquired != Acquired::Yes)
    throw DoorFailure(code::LineNotOpened, "cannot open line " + devicePath_ + ": " + std::strerror(openError_));
  if (isatty(fd_)) speedSet_ = rawMode_.apply(fd_, *settings);
  open_ = true;
}

void SerialLine::close() {
  if (!open_) return;
  rawMode_.giveBack();
  open_ = false;
}

void SerialLine::send(std::string_view bytes) {
  if (!open_ || farEndGone_) return;
  const SendEnd end = sendAll(fd_, false, bytes, sendTimeoutMs_).end;
  if (end == SendEnd::CallerGone) farEndGone_ = true;
  if (end != SendEnd::AllSent) looks_.lookNext();
}

void SerialLine::fill() {
  if (open_ && !farEndGone_ && received_.fillFrom(fd_).callerGone) farEndGone_ = true;
}

// Bytes already read are served first; the device is read again once they are taken,
// so that a key read by the carrier check is echoed with no read in between.
int SerialLine::bytesWaiting() {
  if (received_.size() == 0) fill();
  return static_cast<int>(received_.size());
}

unsigned char SerialLine::receiveByte() {
  if (received_.size() == 0) bytesWaiting();
  return received_.take();
}

// Asked once: a device either has modem lines or never will.
bool SerialLine::hasModemLines() {
  if (!modemLines_) modemLines_ = modemLines(fd_).has_value();
  return *modemLines_;
}

std::optional<int> SerialLine::currentModemLines() {
  if (looks_.due() || !lastModemLines_) lastModemLines_ = modemLines(fd_);
  return lastModemLines_;
}

// Without modem lines, a look is a read: once the far end has gone it gives the end of
// input or an error, as a poll would, and a key it finds is the one the door takes next.
// Before the line is open, or with the receive queue full, the look is a poll.
bool SerialLine::carrierPresent() {
  if (hasModemLines()) {
    std::optional<int> lines = currentModemLines();
    return lines && (modemStatusOf(*lines) & modemStatusCarrier) != 0;
  }
  if (!farEndGone_ && looks_.due()) {
    if (open_ && received_.wantsMore())
      fill();
    else if (!farEndPresent(fd_, fd_))
      farEndGone_ = true;
  }
  return !farEndGone_;
}

std::uint8_t SerialLine::readIoPort(std::uint16_t address) {
  const bool status = isModemStatusAddress(address);
  if (!status && !isModemControlAddress(address)) return 0xFF;
  if (acquireDevice() != Acquired::Yes) return 0;
  if (!hasModemLines()) {
    if (status) return carrierPresent() ? 0xB0 : 0x00;
    return dtr_ ? modemControlDtr : 0;
  }
  // Lines that cannot be read show as all off: no carrier, so the call ends.
  int lines = currentModemLines().value_or(0);
  return status ? modemStatusOf(lines) : modemControlOf(lines);
}

void SerialLine::writeIoPort(std::uint16_t address, std::uint8_t value) {
  if (!isModemControlAddress(address) || acquireDevice() != Acquired::Yes) return;
  const bool on = (value & modemControlDtr) != 0;
  // DTR is raised as the door hands the caller back and ends: a device that refuses
  // has nobody left to be told, and the register then reads what the device has.
  if (hasModemLines() && !setDtr(fd_, on)) return;
  lastModemLines_.reset();  // DTR reads back as set
  dtr_ = on;
}

}  // namespace zaq
