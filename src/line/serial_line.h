// The line over a terminal device of the system: a serial port (COM1..COM4 are
// /dev/ttyS0..3), or a device path such as /dev/ttyUSB0 or a pseudo-terminal.
#pragma once

#include <string>

#include "line/descriptor_line.h"
#include "platform/owned_fd.h"

namespace zaq {

class SerialLine : public DescriptorLine {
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
  // Puts the device's settings back as they were, except that a hang-up on the last
  // close stays off: the BBS decides when the caller is hung up.
  void close() override;

  // The speed the device was set to by open().
  int speedSet() const { return speedSet_; }

 private:
  enum class Acquired { Yes, Unavailable, Locked };
  Acquired acquireDevice();
  bool descriptorsReady() override { return acquireDevice() == Acquired::Yes; }

  OwnedFd device_;  // both descriptors of the line, once acquired
  std::string devicePath_;
  std::string problem_;  // why the device's open, check, lock or set-up failed
  int speedSet_ = 0;
};

}  // namespace zaq
