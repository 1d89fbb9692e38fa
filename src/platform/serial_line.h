// The line over a terminal device of the system: a serial port (COM1..COM4 are
// /dev/ttyS0..3), a device path such as /dev/ttyUSB0 or a pseudo-terminal, or the
// door's own standard input and output (STDIO), as BBSes on Linux hand a native
// door the caller's connection.
#pragma once

#include <termios.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/remote_link.h"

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

class SerialLine : public RemoteLink {
 public:
  // A device by its path. It is opened (without waiting for carrier, and never as
  // the door's controlling terminal) when first needed, the register test before
  // open() included, and kept until the end so that no step hangs up the caller.
  explicit SerialLine(std::string devicePath, int sendTimeoutMs = defaultSendTimeoutMs);
  // The door's standard input (received bytes) and standard output (sent bytes).
  static std::unique_ptr<SerialLine> standardIo(int sendTimeoutMs = defaultSendTimeoutMs);
  // A terminal on a descriptor the door inherited, for receiving and sending; the
  // line leaves the descriptor open, as it does the standard ones.
  static std::unique_ptr<SerialLine> onDescriptor(int fd, int sendTimeoutMs = defaultSendTimeoutMs);
  ~SerialLine() override;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  void open(const std::string& spec) override;
  bool isOpen() const override { return open_; }
  void send(std::string_view bytes) override;
  int bytesWaiting() override;
  unsigned char receiveByte() override;
  // Puts the device's settings back as they were, except that a hang-up on the last
  // close stays off: the BBS decides when the caller is hung up.
  void close() override;
  std::uint8_t readIoPort(std::uint16_t address) override;
  void writeIoPort(std::uint16_t address, std::uint8_t value) override;
  int receiveFd() const override { return inFd_; }

  // The speed the device was set to by open(), 0 when it is not a terminal.
  int speedSet() const { return speedSet_; }

 private:
  SerialLine(int sendTimeoutMs);
  bool acquireDevice();
  void configure(int fd, const LineSettings& settings);
  void drainReceived();
  bool hasModemLines();
  bool carrierPresent();
  void restoreDevice();

  std::string devicePath_;  // empty for standard input and output
  int sendTimeoutMs_;
  int inFd_ = -1, outFd_ = -1;
  bool open_ = false;
  bool farEndGone_ = false;
  std::optional<bool> modemLines_;  // known once first asked
  bool dtr_ = false;
  int speedSet_ = 0;
  std::deque<unsigned char> received_;
  std::optional<termios> savedSettings_;  // as found, less the hang-up on close
  int restoreSlot_ = -1;
  int savedInFlags_ = -1, savedOutFlags_ = -1;
};

}  // namespace zaq
