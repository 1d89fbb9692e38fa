#include "line/terminal_device.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "core/failure.h"
#include "line/line_speed.h"
#include "platform/end_signals.h"
#include "platform/file_kind.h"
#include "platform/system_clock.h"
#include "platform/terminal_restore.h"
#include "text/blanks.h"

namespace zaq {

namespace {

// Digits at the start of text, after blanks; -1 when there are none.
int leadingDigits(const std::string& text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos || text[at] < '0' || text[at] > '9') return -1;
  long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > 100'000'000) return -1;
  }
  return static_cast<int>(value);
}

tcflag_t characterSize(int dataBits) {
  switch (dataBits) {
    case 5:
      return CS5;
    case 6:
      return CS6;
    case 7:
      return CS7;
    default:
      return CS8;
  }
}

int setSettings(int fd, const termios& settings) {
  int result;
  do result = tcsetattr(fd, TCSANOW, &settings);
  while (result != 0 && errno == EINTR);
  return result;
}

// Waits, boundedly, until the device has sent what it holds, so that settings put
// back do not change the speed under the last bytes. After an end signal the caller
// counts as gone and nothing is waited for.
void waitForOutputSent(int fd, int limitMs) {
  const double giveUpAt = monotonicNow() + limitMs / 1000.0;
  int queued = 0;
  while (!endSignal && ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && monotonicNow() < giveUpAt)
    sleepUnlessEnded(nullptr, 0, 10);
}

}  // namespace

std::optional<LineSettings> parseLineSpec(const std::string& spec) {
  std::size_t colon = spec.find(':');
  if (colon == std::string::npos) return std::nullopt;
  std::vector<std::string> fields;
  std::size_t start = colon + 1;
  for (;;) {
    std::size_t comma = spec.find(',', start);
    fields.push_back(
        spec.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  LineSettings settings;
  settings.speed = leadingDigits(fields[0]);
  if (settings.speed <= 0) return std::nullopt;
  if (fields.size() > 1 && !withoutBlanksAround(fields[1]).empty()) {
    std::string parity = withoutBlanksAround(fields[1]);
    if (parity.size() != 1) return std::nullopt;
    settings.parity = static_cast<char>(parity[0] & ~0x20);  // either case
    if (settings.parity != 'N' && settings.parity != 'E' && settings.parity != 'O')
      return std::nullopt;
  }
  if (fields.size() > 2 && !withoutBlanksAround(fields[2]).empty()) {
    std::string dataBits = withoutBlanksAround(fields[2]);
    if (dataBits.size() != 1 || dataBits[0] < '5' || dataBits[0] > '8') return std::nullopt;
    settings.dataBits = dataBits[0] - '0';
  }
  if (fields.size() > 3 && !withoutBlanksAround(fields[3]).empty()) {
    std::string stopBits = withoutBlanksAround(fields[3]);
    if (stopBits != "1" && stopBits != "2") return std::nullopt;
    settings.stopBits = stopBits[0] - '0';
  }
  return settings;
}

termios callSettings(const termios& found, const LineSettings& settings) {
  termios mode = found;
  cfmakeraw(&mode);
  mode.c_iflag &= ~(IXON | IXOFF | IXANY);
  mode.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  mode.c_cflag |= CLOCAL | CREAD | characterSize(settings.dataBits);
  if (settings.parity != 'N') mode.c_cflag |= PARENB;
  if (settings.parity == 'O') mode.c_cflag |= PARODD;
  if (settings.stopBits == 2) mode.c_cflag |= CSTOPB;
  // One byte wanted, no timer: with O_NONBLOCK an empty device then reads as EAGAIN
  // and a read of 0 means a hang-up.
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

int RawMode::apply(int fd, const LineSettings& settings) {
  termios found{};
  if (tcgetattr(fd, &found) != 0)
    throw DoorFailure(code::LineNotOpened,
                      std::string("cannot read the line's settings: ") + std::strerror(errno));
  if (!found_) {
    fd_ = fd;
    found_ = found;
    found_->c_cflag &= ~HUPCL;
    restoreSlot_ = keepForRestore(fd, *found_);
  }
  if (setSettings(fd, callSettings(found, settings)) != 0)
    throw DoorFailure(code::LineNotOpened,
                      std::string("cannot set the line's settings: ") + std::strerror(errno));
  int speedSet = setLineSpeed(fd, settings.speed);
  if (speedSet == 0)  // the driver took no speed
    throw DoorFailure(code::LineNotOpened,
                      "the line takes no speed of " + std::to_string(settings.speed) + " bps");
  return speedSet;
}

void RawMode::giveBack() {
  if (!found_) return;
  waitForOutputSent(fd_, 2000);
  // The door is ending and has nobody to tell: a device that refuses its old settings
  // keeps the call's raw mode, which the BBS sets anew for its next caller. The exit
  // handler does not try again.
  setSettings(fd_, *found_);
  forgetRestore(restoreSlot_);
  found_.reset();
}

std::optional<int> modemLines(int fd) {
  int lines = 0;
  if (ioctl(fd, TIOCMGET, &lines) != 0) return std::nullopt;
  return lines;
}

std::uint8_t modemStatusOf(int lines) {
  return static_cast<std::uint8_t>(
      ((lines & TIOCM_CTS) ? 0x10 : 0) | ((lines & TIOCM_DSR) ? 0x20 : 0) |
      ((lines & TIOCM_RNG) ? 0x40 : 0) | ((lines & TIOCM_CAR) ? 0x80 : 0));
}

std::uint8_t modemControlOf(int lines) {
  return static_cast<std::uint8_t>(((lines & TIOCM_DTR) ? 0x01 : 0) |
                                   ((lines & TIOCM_RTS) ? 0x02 : 0));
}

bool setDtr(int fd, bool on) {
  int dtrLine = TIOCM_DTR;
  return ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &dtrLine) == 0;
}

std::string notATerminal(int fd) {
  if (isatty(fd)) return "";
  struct stat status {};
  if (fstat(fd, &status) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  return std::string("is ") + fileKindName(status.st_mode) + ", not a terminal";
}

}  // namespace zaq
