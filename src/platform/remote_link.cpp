// Which line DOOR.DEF item 4 names: none for COM0 (local mode), a serial port for
// COM1..COM4, the device at a path, the standard descriptors for STDIO, a telnet
// connection for TELNET:..., a descriptor inherited from the BBS for SOCKET:N, and a
// line that cannot be opened for anything else.
#include "platform/remote_link.h"

#include <strings.h>

#include <utility>

#include "core/failure.h"
#include "platform/inherited_line.h"
#include "platform/platform.h"
#include "platform/serial_line.h"
#include "platform/stdio_line.h"
#include "platform/telnet_line.h"

namespace zaq {

namespace {

// COM0, names of no line and descriptors that cannot serve: opening fails, the
// registers read no carrier, and whatever is written goes nowhere.
class FailingLine : public RemoteLink {
 public:
  FailingLine(std::string reason, bool tellSysop) : reason_(std::move(reason)), tellSysop_(tellSysop) {}
  void open(const std::string&) override {
    // A door without a sysop screen says the reason with its set-up failure, on
    // standard error (sysop_notes.h).
    if (tellSysop_ && platform.console) {
      platform.console->write(reason_);
      platform.console->newLine();
    }
    throw DoorFailure(code::LineNotOpened, reason_);
  }
  bool isOpen() const override { return false; }
  void send(std::string_view) override {}
  int bytesWaiting() override { return 0; }
  void waitedForInput() override {}
  unsigned char receiveByte() override { return 0; }
  void close() override {}
  std::uint8_t readIoPort(std::uint16_t) override { return 0; }
  void writeIoPort(std::uint16_t, std::uint8_t) override {}

 private:
  std::string reason_;
  bool tellSysop_;
};

// DOS device names are case-blind, so com1 names the first port as COM1 does.
bool isSerialPortName(const std::string& comPort) {
  return comPort.size() == 4 && strncasecmp(comPort.c_str(), "COM", 3) == 0 && comPort[3] >= '1' &&
         comPort[3] <= '4';
}

}  // namespace

std::string serialDevicePath(const std::string& comPort) {
  if (isSerialPortName(comPort)) return "/dev/ttyS" + std::string(1, static_cast<char>(comPort[3] - 1));
  if (!comPort.empty() && comPort[0] == '/') return comPort;
  return "";
}

bool isKnownLineName(const std::string& comPort) {
  return comPort == "COM0" || !serialDevicePath(comPort).empty() || comPort == "STDIO" ||
         isTelnetLineName(comPort) || comPort.compare(0, 7, "SOCKET:") == 0 || comPort == door32LineName;
}

std::unique_ptr<RemoteLink> makeRemoteLink(const std::string& comPort) {
  std::string device = serialDevicePath(comPort);
  if (!device.empty()) return std::make_unique<SerialLine>(device);
  if (comPort == "STDIO") return std::make_unique<StdioLine>();
  if (comPort.compare(0, 7, "TELNET:") == 0) return makeTelnetLine(comPort);
  if (comPort.compare(0, 7, "SOCKET:") == 0) return makeInheritedLine(comPort);
  // Still DOOR32 after start-up: the drop file was not a DOOR32.SYS naming a line.
  if (comPort == door32LineName)
    return makeFailingLine("line DOOR32: the drop file is not a DOOR32.SYS that names the caller's line");
  return makeFailingLine("cannot open line \"" + comPort + "\": " +
                             (comPort == "COM0" ? std::string("COM0 is local mode, which opens no line")
                                                : "not a line name the door knows"),
                         false);
}

std::unique_ptr<RemoteLink> makeFailingLine(std::string reason, bool tellSysop) {
  return std::make_unique<FailingLine>(std::move(reason), tellSysop);
}

}  // namespace zaq
