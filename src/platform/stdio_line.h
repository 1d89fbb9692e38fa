// The line over the door's own standard input (the caller's bytes) and standard output
// (the door's bytes), as BBSes on Linux hand a native door the caller's connection:
// pipes, a socket or a terminal; or over another descriptor the door inherited. The
// descriptors stay open when the line closes: they are the host's.
#pragma once

#include <optional>

#include "platform/descriptor_io.h"
#include "platform/remote_link.h"
#include "platform/terminal_device.h"

namespace zaq {

class StdioLine : public RemoteLink {
 public:
  explicit StdioLine(int inFd = 0, int outFd = 1, int sendTimeoutMs = defaultSendTimeoutMs)
      : inFd_(inFd), outFd_(outFd), sendTimeoutMs_(sendTimeoutMs) {}
  ~StdioLine() override { close(); }
  StdioLine(const StdioLine&) = delete;
  StdioLine& operator=(const StdioLine&) = delete;

  // Makes both descriptors non-blocking, and a terminal on standard input raw at the
  // caller's speed and format. Failure 64 when either cannot be done.
  void open(const std::string& spec) override;
  bool isOpen() const override { return open_; }
  void send(std::string_view bytes) override;
  int bytesWaiting() override;
  unsigned char receiveByte() override;
  // Gives the descriptors their flags and settings back.
  void close() override;
  // Carrier is the modem line of a serial port on standard input, else both
  // descriptors being still connected to someone.
  std::uint8_t readIoPort(std::uint16_t address) override;
  void writeIoPort(std::uint16_t address, std::uint8_t value) override;
  int receiveFd() const override { return inFd_; }
  // A hang-up wakes a wait on input when input and output are one connection (a
  // socket, a terminal) without modem lines; the reader of a separate output can go
  // unseen, and a carrier detect line has to be read, so there a wait wakes once a second.
  int carrierPollMs() const override {
    return oneConnection_ && !modemLines_.value_or(true) ? -1 : 1000;
  }

 private:
  void fill();  // one read into the receive queue, while the far end is there
  bool hasModemLines();
  // The modem lines of a serial port on input, read again at most once a millisecond.
  std::optional<int> currentModemLines();
  bool carrierPresent();  // of descriptors without modem lines
  void giveFlagsBack();

  int inFd_, outFd_;
  int sendTimeoutMs_;
  bool open_ = false;
  bool outIsSocket_ = false;
  bool oneConnection_ = false;  // input and output are one socket or terminal
  bool farEndGone_ = false;
  bool dtr_ = true;
  std::optional<bool> modemLines_;  // known once first asked
  std::optional<int> lastModemLines_;
  CarrierLooks looks_;
  int savedInFlags_ = -1, savedOutFlags_ = -1;
  RawMode rawMode_;
  ReceiveQueue received_;
};

}  // namespace zaq
