// The telnet line fed a random caller: the input is what the caller's client sends
// (typed keys, negotiation, commands, subnegotiations, window sizes, a compressed
// stream), arriving in pieces over a connected socket. The first byte: bits 0-4 the
// size of each piece less one, bit 5 the caller hangs up after the last piece. The door
// takes every key as it comes and echoes it while the carrier holds; the caller's
// client must decode exactly that echo from the wire, and a window size the line
// reports is one a NAWS report can hold.
#include "line/telnet_line.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/remote_link.h"
#include "support/fuzz_support.h"
#include "support/telnet_client.h"

using namespace zaq;

namespace {

constexpr std::uint16_t modemStatusRegister = 1022;

struct Call {
  std::unique_ptr<RemoteLink> line;
  int caller = -1;
  std::string wire;    // every byte the door sent, protocol included
  std::string keys;    // every key the door took
  std::string echoed;  // what the door sent as data
  bool carrier = true;

  ~Call() {
    if (caller >= 0) close(caller);
  }

  void takeWire() {
    char buffer[4096];
    ssize_t got;
    while (caller >= 0 && (got = recv(caller, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
      wire.append(buffer, got);
  }

  // One turn of the door, woken by what the caller sent: every key waiting, the
  // carrier, the echo.
  void serve() {
    takeWire();
    line->receiveFdWoke();
    std::size_t before = keys.size();
    while (line->bytesWaiting() > 0) keys.push_back(static_cast<char>(line->receiveByte()));
    carrier = (line->readIoPort(modemStatusRegister) & modemStatusCarrier) != 0;
    if (auto report = line->reportedScreen())
      fuzz::require(report->source == ScreenSource::Telnet && report->size.rows >= 0 &&
                        report->size.rows <= 65535 && report->size.columns >= 0 &&
                        report->size.columns <= 65535,
                    "a window size is what a NAWS report can hold");
    if (carrier && keys.size() > before) {
      std::string echo = keys.substr(before);
      line->send(echo);
      echoed += echo;
    }
    takeWire();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  int sockets[2];
  fuzz::require(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) == 0,
                "a socket pair can be made (no descriptor is leaked)");
  Call call;
  call.caller = sockets[1];
  call.line = makeTelnetLineOnConnection(sockets[0]);
  fuzz::require(fuzz::runsThrough([&call] { call.line->open(""); }), "a connected line opens");

  std::size_t pieceSize = (data[0] & 31) + 1;
  bool hangUp = (data[0] & 32) != 0;
  for (std::size_t at = 1; at < size; at += pieceSize) {
    std::size_t length = std::min(pieceSize, size - at);
    // Once the carrier has gone the door reads no more, and the socket fills up.
    if (send(call.caller, data + at, length, MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(length)) {
      fuzz::require(!call.carrier,
                    "the door takes in what its caller sends while the carrier holds");
      break;
    }
    fuzz::runsThrough([&call] { call.serve(); });
  }
  call.takeWire();
  if (hangUp) {
    close(call.caller);
    call.caller = -1;
    fuzz::runsThrough([&call] { call.serve(); });
    fuzz::require(!call.carrier, "a caller who hangs up takes the carrier");
  }

  fuzz::require(test::decodedByTelnetClient(call.wire) == call.echoed,
                "the caller sees exactly what the door sent");
  call.line->close();
  return 0;
}
