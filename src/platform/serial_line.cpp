// The line over a terminal device or the standard descriptors: raw mode at the
// configured speed and format, a receive buffer filled from the descriptor whenever
// the door asks, sending that waits out a full device, and the two UART registers
// served from the device's modem lines (or, where it has none, from whether the far
// end is still there).
#include "platform/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "core/failure.h"
#include "platform/end_signals.h"
#include "platform/line_speed.h"
#include "platform/system_clock.h"
#include "platform/terminal_restore.h"
#include "platform/write_wait.h"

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

std::string trimmed(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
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

// Waits, boundedly, until the device has sent what it holds, so that settings put
// back on closing do not change the speed under the last bytes.
void waitForOutputSent(int fd, int limitMs) {
  const double giveUpAt = monotonicNow() + limitMs / 1000.0;
  int queued = 0;
  while (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0 && monotonicNow() < giveUpAt) {
    poll(nullptr, 0, 10);
  }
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
  if (fields.size() > 1 && !trimmed(fields[1]).empty()) {
    std::string parity = trimmed(fields[1]);
    if (parity.size() != 1) return std::nullopt;
    settings.parity = static_cast<char>(parity[0] & ~0x20);  // either case
    if (settings.parity != 'N' && settings.parity != 'E' && settings.parity != 'O')
      return std::nullopt;
  }
  if (fields.size() > 2 && !trimmed(fields[2]).empty()) {
    std::string dataBits = trimmed(fields[2]);
    if (dataBits.size() != 1 || dataBits[0] < '5' || dataBits[0] > '8') return std::nullopt;
    settings.dataBits = dataBits[0] - '0';
  }
  if (fields.size() > 3 && !trimmed(fields[3]).empty()) {
    std::string stopBits = trimmed(fields[3]);
    if (stopBits != "1" && stopBits != "2") return std::nullopt;
    settings.stopBits = stopBits[0] - '0';
  }
  return settings;
}

SerialLine::SerialLine(int sendTimeoutMs) : sendTimeoutMs_(sendTimeoutMs) {
  // A write to a peer that has gone must come back as EPIPE, not end the door.
  std::signal(SIGPIPE, SIG_IGN);
}

SerialLine::SerialLine(std::string devicePath, int sendTimeoutMs) : SerialLine(sendTimeoutMs) {
  devicePath_ = std::move(devicePath);
}

std::unique_ptr<SerialLine> SerialLine::standardIo(int sendTimeoutMs) {
  std::unique_ptr<SerialLine> line(new SerialLine(sendTimeoutMs));
  line->inFd_ = STDIN_FILENO;
  line->outFd_ = STDOUT_FILENO;
  line->dtr_ = true;
  return line;
}

std::unique_ptr<SerialLine> SerialLine::onDescriptor(int fd, int sendTimeoutMs) {
  std::unique_ptr<SerialLine> line = standardIo(sendTimeoutMs);
  line->inFd_ = line->outFd_ = fd;
  return line;
}

SerialLine::~SerialLine() {
  close();
  if (!devicePath_.empty() && inFd_ >= 0) ::close(inFd_);
}

bool SerialLine::acquireDevice() {
  if (inFd_ >= 0) return true;
  int fd = ::open(devicePath_.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // Opening raised DTR; make sure the last close does not lower it again.
  termios settings{};
  if (tcgetattr(fd, &settings) == 0 && (settings.c_cflag & HUPCL)) {
    settings.c_cflag &= ~HUPCL;
    tcsetattr(fd, TCSANOW, &settings);
  }
  inFd_ = outFd_ = fd;
  dtr_ = true;
  return true;
}

void SerialLine::configure(int fd, const LineSettings& settings) {
  termios mode{};
  if (tcgetattr(fd, &mode) != 0) throw DoorFailure(code::LineNotOpened);
  if (!savedSettings_) {
    savedSettings_ = mode;
    savedSettings_->c_cflag &= ~HUPCL;
    restoreSlot_ = keepForRestore(fd, *savedSettings_);
  }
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
  if (tcsetattr(fd, TCSANOW, &mode) != 0) throw DoorFailure(code::LineNotOpened);
  speedSet_ = setLineSpeed(fd, settings.speed);
  if (speedSet_ == 0) throw DoorFailure(code::LineNotOpened);  // the driver took no speed
}

void SerialLine::open(const std::string& spec) {
  std::optional<LineSettings> settings = parseLineSpec(spec);
  if (!settings || !acquireDevice()) throw DoorFailure(code::LineNotOpened);
  if (isatty(inFd_)) configure(inFd_, *settings);
  if (devicePath_.empty()) {
    savedInFlags_ = fcntl(inFd_, F_GETFL);
    savedOutFlags_ = fcntl(outFd_, F_GETFL);
    if (savedInFlags_ >= 0) fcntl(inFd_, F_SETFL, savedInFlags_ | O_NONBLOCK);
    if (savedOutFlags_ >= 0) fcntl(outFd_, F_SETFL, savedOutFlags_ | O_NONBLOCK);
  }
  open_ = true;
}

void SerialLine::restoreDevice() {
  if (savedSettings_) {
    waitForOutputSent(outFd_, 2000);
    tcsetattr(inFd_, TCSANOW, &*savedSettings_);
    forgetRestore(restoreSlot_);
    savedSettings_.reset();
  }
  if (savedInFlags_ >= 0) fcntl(inFd_, F_SETFL, savedInFlags_);
  if (savedOutFlags_ >= 0) fcntl(outFd_, F_SETFL, savedOutFlags_);
  savedInFlags_ = savedOutFlags_ = -1;
}

void SerialLine::close() {
  if (!open_) return;
  restoreDevice();
  open_ = false;
}

void SerialLine::send(std::string_view bytes) {
  if (!open_ || farEndGone_) return;
  std::size_t done = 0;
  double lastProgress = monotonicNow();
  // After an end signal the caller counts as gone: what is left unsent is dropped.
  while (done < bytes.size() && !hangUpRequested) {
    ssize_t written = write(outFd_, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      lastProgress = monotonicNow();
      continue;
    }
    int error = written < 0 ? errno : EAGAIN;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      if (!waitUntilWritable(outFd_, lastProgress, sendTimeoutMs_)) throw DoorFailure(code::DeviceTimeout);
      continue;
    }
    // The caller has gone: not an error here, the carrier check after this output ends the call.
    if (error == EPIPE || error == ECONNRESET || (error == EIO && !carrierPresent())) {
      farEndGone_ = true;
      return;
    }
    if (error == ENXIO || error == ENODEV) throw DoorFailure(code::DeviceFault);
    raiseFailure(code::DeviceIoError);
    return;
  }
}

void SerialLine::drainReceived() {
  unsigned char buffer[4096];
  for (;;) {
    ssize_t got = read(inFd_, buffer, sizeof buffer);
    if (got > 0) {
      received_.insert(received_.end(), buffer, buffer + got);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    // End of input or EIO on a pseudo-terminal whose other side has closed.
    if (got == 0 || errno == EIO) farEndGone_ = true;
    return;
  }
}

int SerialLine::bytesWaiting() {
  if (!open_) return static_cast<int>(received_.size());
  if (!farEndGone_) drainReceived();
  return static_cast<int>(received_.size());
}

unsigned char SerialLine::receiveByte() {
  if (received_.empty()) bytesWaiting();
  if (received_.empty()) return 0;
  unsigned char byte = received_.front();
  received_.pop_front();
  return byte;
}

// Asked once: the carrier is checked after every output, and a device either has
// modem lines or never will.
bool SerialLine::hasModemLines() {
  if (!modemLines_) {
    int lines = 0;
    modemLines_ = ioctl(inFd_, TIOCMGET, &lines) == 0;
  }
  return *modemLines_;
}

bool SerialLine::carrierPresent() {
  if (hasModemLines()) {
    int lines = 0;
    return ioctl(inFd_, TIOCMGET, &lines) == 0 && (lines & TIOCM_CAR) != 0;
  }
  // No modem lines (a pseudo-terminal, a pipe, a socket): carrying while the far end
  // is there. Waiting input is read only to see whether it ends there.
  if (farEndGone_) return false;
  pollfd ends[2] = {{inFd_, POLLIN | POLLRDHUP, 0}, {outFd_, 0, 0}};
  poll(ends, outFd_ != inFd_ ? 2 : 1, 0);
  if (open_ && (ends[0].revents & POLLIN)) drainReceived();
  for (const auto& end : ends)
    if (end.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) farEndGone_ = true;
  return !farEndGone_;
}

std::uint8_t SerialLine::readIoPort(std::uint16_t address) {
  const bool status = isModemStatusAddress(address);
  if (!status && !isModemControlAddress(address)) return 0xFF;
  if (!acquireDevice()) return 0;
  if (!hasModemLines()) {
    if (status) return carrierPresent() ? 0xB0 : 0x00;
    return dtr_ ? modemControlDtr : 0;
  }
  int lines = 0;
  ioctl(inFd_, TIOCMGET, &lines);
  if (status)
    return static_cast<std::uint8_t>(
        ((lines & TIOCM_CTS) ? 0x10 : 0) | ((lines & TIOCM_DSR) ? 0x20 : 0) |
        ((lines & TIOCM_RNG) ? 0x40 : 0) | ((lines & TIOCM_CAR) ? 0x80 : 0));
  return static_cast<std::uint8_t>(((lines & TIOCM_DTR) ? modemControlDtr : 0) |
                                   ((lines & TIOCM_RTS) ? 0x02 : 0));
}

void SerialLine::writeIoPort(std::uint16_t address, std::uint8_t value) {
  if (!isModemControlAddress(address) || !acquireDevice()) return;
  dtr_ = (value & modemControlDtr) != 0;
  int dtrLine = TIOCM_DTR;
  if (hasModemLines()) ioctl(inFd_, dtr_ ? TIOCMBIS : TIOCMBIC, &dtrLine);
}

}  // namespace zaq
