// What the serial and STDIO lines share: the caller's bytes read from one descriptor
// into a bounded queue when the door asks, the door's bytes sent to another (the same
// one for a device), and the two UART registers served from the input's modem lines,
// or where it has none from whether the far end is still there.
#pragma once

#include <optional>

#include "line/descriptor_io.h"
#include "line/terminal_device.h"
#include "platform/remote_link.h"

namespace zaq {

class DescriptorLine : public RemoteLink {
 public:
  bool isOpen() const override { return open_; }
  void send(std::string_view bytes) override;
  int bytesWaiting() override;
  unsigned char receiveByte() override;
  std::uint8_t readIoPort(std::uint16_t address) override;
  void writeIoPort(std::uint16_t address, std::uint8_t value) override;
  int receiveFd() const override { return inFd_; }
  void receiveFdWoke() override { input_.descriptorWoke(); }
  // A hang-up wakes a wait on input when input and output are one connection (a
  // device, a socket, a terminal) without modem lines; the reader of a separate output
  // can go unseen, and a carrier detect line has to be read, so there a wait wakes once
  // a second.
  int carrierPollMs() const override {
    return oneConnection_ && !modemLines_.value_or(true) ? -1 : 1000;
  }
  // The size of the terminal the caller's bytes come from (TIOCGWINSZ), asked anew each
  // time, so that a resized pseudo-terminal (SIGWINCH to its door) shows at once.
  std::optional<ScreenReport> reportedScreen() override;

 protected:
  DescriptorLine(int inFd, int outFd, int sendTimeoutMs)
      : inFd_(inFd), outFd_(outFd), sendTimeoutMs_(sendTimeoutMs) {}

  // Whether the descriptors are there for the registers; a device is opened then.
  virtual bool descriptorsReady() { return true; }

  int inFd_, outFd_;
  int sendTimeoutMs_;
  bool open_ = false;
  bool outIsSocket_ = false;   // sent to with send(), without SIGPIPE
  bool oneConnection_ = true;  // input and output are one device, socket or terminal
  RawMode rawMode_;

 private:
  void fill();  // one read into the receive queue, while the far end is there
  bool hasModemLines();
  // The modem lines, read again at most once a millisecond: the carrier is checked
  // after every output.
  std::optional<int> currentModemLines();
  bool carrierPresent();  // of descriptors without modem lines

  bool farEndGone_ = false;
  bool dtr_ = true;                 // raised by opening the descriptor, as far as the door knows
  std::optional<bool> modemLines_;  // known once first asked
  std::optional<int> lastModemLines_;
  CarrierLooks looks_;
  LineInput input_;
};

}  // namespace zaq
