/*
 * Keeps the reason a line cannot serve until open() throws it, so that choosing a line never fails
 * by itself and the object answers like any closed RemoteLink before then.
 */
#include "line/failing_line.h"

#include <utility>

#include "core/failure.h"

namespace zaq {

namespace {

class FailingLine : public RemoteLink {
 public:
  FailingLine(std::string reason, bool tellSysop)
      : reason_(std::move(reason)), tellSysop_(tellSysop) {}
  // A door without a sysop screen says the reason with its set-up failure, on
  // standard error (files/sysop_notes.h).
  void open(const std::string&) override {
    // The reason is copied, not moved out, so a second open() fails with the same text.
    throw DoorFailure(code::LineNotOpened, reason_, tellSysop_ ? reason_ : "");
  }
  bool isOpen() const override { return false; }
  void send(std::string_view) override {}
  int bytesWaiting() override { return 0; }
  void receiveFdWoke() override {}
  unsigned char receiveByte() override { return 0; }
  void close() override {}
  // 0 at every address, as DescriptorLine gives for the status register once the far end has gone
  // (0xB0 while it is there).
  std::uint8_t readIoPort(std::uint16_t) override { return 0; }
  void writeIoPort(std::uint16_t, std::uint8_t) override {}

 private:
  std::string reason_;
  bool tellSysop_;
};

}  // namespace

std::unique_ptr<RemoteLink> makeFailingLine(std::string reason, bool tellSysop) {
  return std::make_unique<FailingLine>(std::move(reason), tellSysop);
}

}  // namespace zaq
