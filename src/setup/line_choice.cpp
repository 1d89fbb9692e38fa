// Which line DOOR.DEF item 4 names: none for COM0 (local mode), a serial port for
// COM1..COM4, the device at a path, the standard descriptors for STDIO, a telnet
// connection for TELNET:..., a descriptor inherited from the BBS for SOCKET:N, and a
// line that cannot be opened for anything else.
#include "setup/line_choice.h"

#include "core/door_state.h"
#include "core/line_name.h"
#include "line/failing_line.h"
#include "line/inherited_line.h"
#include "line/serial_line.h"
#include "line/stdio_line.h"
#include "line/telnet_line.h"
#include "platform/platform.h"
#include "setup/telnet_wait.h"

namespace zaq {

namespace {
std::unique_ptr<RemoteLink> ownedLine;
TelnetLine* ownedTelnetLine = nullptr;  // ownedLine, when it is a TELNET: line
}  // namespace

std::unique_ptr<RemoteLink> makeRemoteLink(const LineName& name, int sendTimeoutMs) {
  const std::string& comPort = name.text;
  switch (name.kind) {
    case LineKind::Serial:
      return std::make_unique<SerialLine>(name.device, sendTimeoutMs);
    case LineKind::Stdio:
      return std::make_unique<StdioLine>(0, 1, sendTimeoutMs);
    case LineKind::Telnet:
      return std::make_unique<TelnetLine>(sendTimeoutMs);
    case LineKind::Socket:
      return makeInheritedLine(name, sendTimeoutMs);
    case LineKind::Door32:
      // Still DOOR32 after start-up: the drop file was not a DOOR32.SYS naming a line.
      return makeFailingLine(
          "line DOOR32: the drop file is not a DOOR32.SYS that names the caller's line");
    case LineKind::Local:
    case LineKind::Unknown:
      break;
  }
  return makeFailingLine(
      "cannot open line \"" + comPort + "\": " +
          (name.is(LineKind::Local) ? std::string("COM0 is local mode, which opens no line")
                                    : "not a line name the door knows"),
      false);
}

void connectRemoteLink(const LineName& name) {
  ownedLine = makeRemoteLink(name, doorConfig.sendTimeoutMs);
  ownedTelnetLine = name.is(LineKind::Telnet) ? static_cast<TelnetLine*>(ownedLine.get()) : nullptr;
  platform.line = ownedLine.get();
}

void openCallLine(const std::string& spec) {
  if (ownedTelnetLine && platform.line == ownedTelnetLine && !ownedTelnetLine->isOpen())
    waitForTelnetCaller(doorConfig.line, *ownedTelnetLine);
  platform.line->open(spec);
}

}  // namespace zaq
