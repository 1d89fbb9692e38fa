// The line to the caller and the two UART registers the door reads and writes.
//
// Abstract so it can be replaced by a recording, scripted line in tests; the real
// ones are in line/: serial_line.cpp (COM1..COM4, a device path), stdio_line.cpp
// (STDIO), telnet_line.cpp and, for a descriptor inherited from the BBS (SOCKET:N),
// inherited_line.cpp over them. setup/line_choice.cpp makes the one a call uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/door_state.h"
#include "core/screen_size.h"

namespace zaq {

// Bits of the two registers.
inline constexpr std::uint8_t modemStatusCarrier = 0x80;  // DCD, modem-status bit 7
inline constexpr std::uint8_t modemControlDtr = 0x01;     // DTR, modem-control bit 0

// The registers of the first UART (COM1) and of the second (any other line name).
constexpr bool isModemStatusAddress(std::uint16_t address) {
  return address == 1022 || address == 766;
}
constexpr bool isModemControlAddress(std::uint16_t address) {
  return address == 1020 || address == 764;
}

class RemoteLink {
 public:
  virtual ~RemoteLink() = default;

  // spec: "COM1:19200,N,8,1,CS,DS,CD" (blanks before the speed allowed). Throws
  // DoorFailure when the line cannot be opened.
  virtual void open(const std::string& spec) = 0;
  virtual bool isOpen() const = 0;
  // Every byte in order, unchanged; waits out a full buffer. Failures 24, 25 (thrown)
  // and 57 (raised, so ignored).
  virtual void send(std::string_view bytes) = 0;
  virtual int bytesWaiting() = 0;
  virtual unsigned char receiveByte() = 0;  // only when bytesWaiting() > 0
  virtual void close() = 0;

  // The modem-status register (bit 7 carrier) and the modem-control register (bit 0
  // DTR), at the addresses DoorConfig holds; they answer before open() too.
  virtual std::uint8_t readIoPort(std::uint16_t address) = 0;
  virtual void writeIoPort(std::uint16_t address, std::uint8_t value) = 0;

  // A descriptor that becomes readable when a byte arrives or the far end hangs up, or -1.
  virtual int receiveFd() const { return -1; }
  // A wait on receiveFd() has woken. Until then, a line whose last read took all
  // there was answers bytesWaiting() from its queue without reading again, so that a
  // wait for a key is one poll and one read, with no read between that finds nothing.
  virtual void receiveFdWoke() = 0;
  // How often a wait must wake to look at the carrier, in milliseconds; -1 when a
  // hang-up always wakes a wait on receiveFd(), so a wait needs no wake-ups of its own.
  virtual int carrierPollMs() const { return 1000; }

  // The size of the caller's screen as the line last heard it: a telnet client's
  // latest NAWS report, or the size of the terminal the line is. Nothing when the line
  // knows none. Asked at the start of each page, so a change shows on the next one.
  struct ScreenReport {
    ScreenSize size;
    ScreenSource source;
  };
  virtual std::optional<ScreenReport> reportedScreen() { return std::nullopt; }

  // Whether the carrier is known to be there at coarseMonotonicNs() `now` without
  // asking the line: the check after every output asks readIoPort only when this is
  // false. A line that answers from a look made now and then says until when that
  // answer stands; finding its far end gone, it withdraws it.
  bool carrierSteadyAt(std::int64_t now) const { return now < carrierSteadyUntilNs_; }

 protected:
  std::int64_t carrierSteadyUntilNs_ = 0;  // none: every check asks the line
};

}  // namespace zaq
