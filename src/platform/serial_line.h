// The line over a terminal device of the system: a serial port (COM1..COM4 are
// /dev/ttyS0..3), or a device path such as /dev/ttyUSB0 or a pseudo-terminal.
#pragma once

#include <optional>
#include <string>

#include "platform/descriptor_io.h"
#include "platform/remote_link.h"
#include "platform/terminal_device.h"

namespace zaq {

class SerialLine : public RemoteLink {
 public:
  // A device by its path. It is opened (without waiting for carrier, and never as
  // the door's controlling terminal) and locked when first needed, the register test
  // before open() included, and kept until the end so that no step hangs up the caller.
  explicit SerialLine(std::string devicePath, int sendTimeoutMs = defaultSendTimeoutMs);
  ~SerialLine() override;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Failure 64 when the device cannot be opened or set, and failure 65 when another
  // program holds its lock.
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
  int receiveFd() const override { return fd_; }
  // Without modem lines the far end's hang-up shows on the descriptor; a carrier
  // detect line has to be read, so a wait wakes once a second to read it.
  int carrierPollMs() const override { return modemLines_.value_or(true) ? 1000 : -1; }

  // The speed the device was set to by open(), 0 when it is not a terminal.
  int speedSet() const { return speedSet_; }

 private:
  enum class Acquired { Yes, Unavailable, Locked };
  Acquired acquireDevice();
  void fill();  // one read into the receive queue, while the far end is there
  bool hasModemLines();
  // The modem lines, read again at most once a millisecond: the carrier is checked
  // after every output.
  std::optional<int> currentModemLines();
  bool carrierPresent();

  std::string devicePath_;
  int sendTimeoutMs_;
  int fd_ = -1;
  int openError_ = 0;  // errno of the device's failed open, lock or set-up
  bool open_ = false;
  bool farEndGone_ = false;
  std::optional<bool> modemLines_;  // known once first asked
  std::optional<int> lastModemLines_;
  CarrierLooks looks_;
  bool dtr_ = false;
  int speedSet_ = 0;
  RawMode rawMode_;
  ReceiveQueue received_;
};

}  // namespace zaq
