// What the serial line and the STDIO line share on a terminal device: the line format
// of a configuration text, raw mode at the caller's speed and format (the settings
// found kept, to be given back), and the modem lines read as the UART's registers.
#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zaq {

// The data format of a configuration text such as "COM1:19200,N,8,1,CS,DS,CD".
struct LineSettings {
  int speed = 0;      // bits per second
  char parity = 'N';  // N none, E even, O odd
  int dataBits = 8;   // 5..8
  int stopBits = 1;   // 1 or 2
};

// The settings of a configuration text: the speed after the colon (blanks before it
// allowed), then parity, data bits and stop bits, each optional (N, 8, 1). The
// options after them (CS, DS, CD and the like) wait for nothing here and are passed
// over. Nothing when the text names no speed or a format the line cannot take.
std::optional<LineSettings> parseLineSpec(const std::string& spec);

// The settings of the call on a device found with `found`: raw, the format and no
// hang-up on close (the speed is set apart, as some speeds need more than termios).
termios callSettings(const termios& found, const LineSettings& settings);

// A terminal device in raw mode for the call: no echo, no flow control, no hang-up on
// the last close, reads that return what has come. The settings found (less the
// hang-up on close, so that giving them back keeps DTR up) are registered for restore
// before anything is changed.
class RawMode {
 public:
  RawMode() = default;
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;
  ~RawMode() { giveBack(); }

  // Throws failure 64 when the device takes no raw mode or no speed. The speed set.
  int apply(int fd, const LineSettings& settings);
  // Waits, boundedly, until the device has sent what it holds, then puts the settings
  // found back. Nothing when apply() was not called.
  void giveBack();

 private:
  int fd_ = -1;
  std::optional<termios> found_;
  int restoreSlot_ = -1;
};

// TIOCMGET's modem lines of fd, or nothing when the device has none (a pseudo-terminal,
// a pipe, a socket).
std::optional<int> modemLines(int fd);

// The modem-status register (CTS, DSR, RI, DCD in bits 4 to 7) and the modem-control
// register (DTR, RTS in bits 0 and 1) of those modem lines.
std::uint8_t modemStatusOf(int lines);
std::uint8_t modemControlOf(int lines);

// Raises or lowers DTR; false when the device refused.
bool setDtr(int fd, bool on);

// Empty when fd is a terminal, else what it is instead ("a regular file, not a
// terminal"), to follow the name of the path it was opened by.
std::string notATerminal(int fd);

}  // namespace zaq
