#include "line/descriptor_line.h"

#include <sys/ioctl.h>

namespace zaq {

void DescriptorLine::send(std::string_view bytes) {
  if (!open_ || farEndGone_) return;
  const SendEnd end = sendAll(outFd_, outIsSocket_, bytes, sendTimeoutMs_).end;
  if (end == SendEnd::CallerGone) farEndGone_ = true;
  if (end != SendEnd::AllSent) {
    looks_.lookNext();
    carrierSteadyUntilNs_ = 0;
  }
}

void DescriptorLine::fill() {
  if (!open_ || farEndGone_) return;
  const Received got = input_.queue.fillFrom(inFd_);
  if (got.callerGone) {
    farEndGone_ = true;
    carrierSteadyUntilNs_ = 0;
  }
  input_.tookRead(got);
}

int DescriptorLine::bytesWaiting() {
  return input_.bytesWaiting([this] { fill(); });
}

unsigned char DescriptorLine::receiveByte() {
  return input_.takeByte([this] { fill(); });
}

// Asked once: a descriptor either has modem lines or never will.
bool DescriptorLine::hasModemLines() {
  if (!modemLines_) modemLines_ = modemLines(inFd_).has_value();
  return *modemLines_;
}

std::optional<int> DescriptorLine::currentModemLines() {
  if (looks_.startLookIfDue() || !lastModemLines_) lastModemLines_ = modemLines(inFd_);
  return lastModemLines_;
}

// On one connection a look is a read: once the far end has gone it gives the end of
// input or an error, as a poll would, and a key it finds is the one the door takes next.
// Otherwise (two pipes, say, where a read would not see the reader of output gone), and
// before the line is open or with the receive queue full, the look polls both. Once
// open, a look that found the far end there stands until the next is due.
bool DescriptorLine::carrierPresent() {
  if (!farEndGone_ && looks_.startLookIfDue()) {
    if (open_ && oneConnection_ && input_.queue.wantsMore())
      fill();
    else if (!farEndPresent(inFd_, outFd_))
      farEndGone_ = true;
    carrierSteadyUntilNs_ = open_ && !farEndGone_ ? looks_.nextLookNs() : 0;
  }
  return !farEndGone_;
}

std::uint8_t DescriptorLine::readIoPort(std::uint16_t address) {
  const bool status = isModemStatusAddress(address);
  if (!status && !isModemControlAddress(address)) return 0xFF;
  // An open line has its descriptors: the check after every output asks nothing more.
  if (!open_ && !descriptorsReady()) return 0;
  if (!hasModemLines()) {
    if (status) return carrierPresent() ? 0xB0 : 0x00;
    return dtr_ ? modemControlDtr : 0;
  }
  // Lines that cannot be read show as all off: no carrier, so the call ends.
  int lines = currentModemLines().value_or(0);
  return status ? modemStatusOf(lines) : modemControlOf(lines);
}

void DescriptorLine::writeIoPort(std::uint16_t address, std::uint8_t value) {
  if (!isModemControlAddress(address) || !descriptorsReady()) return;
  const bool on = (value & modemControlDtr) != 0;
  // DTR is raised as the door hands the caller back and ends: a descriptor that
  // refuses has nobody left to be told, and the register then reads what it has.
  if (hasModemLines() && !setDtr(inFd_, on)) return;
  lastModemLines_.reset();  // DTR reads back as set
  dtr_ = on;
}

// A serial port (a terminal with modem lines) has no window: only a pseudo-terminal,
// or a console, has a size to tell.
std::optional<RemoteLink::ScreenReport> DescriptorLine::reportedScreen() {
  winsize size{};
  if (!open_ || hasModemLines() || ioctl(inFd_, TIOCGWINSZ, &size) != 0) return std::nullopt;
  return ScreenReport{{size.ws_row, size.ws_col}, ScreenSource::Terminal};
}

}  // namespace zaq
