// The line DOOR.DEF item 4 or --line names, taken apart once: COM0 (local mode),
// COM1..COM4 or a device path (a serial line), STDIO, TELNET:[address:]port,
// SOCKET:N (a descriptor inherited from the host) and DOOR32 (the line the DOOR32.SYS
// drop file names). Every place that asks what kind of line a name is asks this value.
#pragma once

#include <string>

namespace zaq {

// The line name that stands for the line a DOOR32.SYS drop file names; start-up puts
// that line's own name (SOCKET:N) in its place once the drop file has been read.
inline constexpr char door32LineName[] = "DOOR32";

enum class LineKind { Local, Serial, Stdio, Telnet, Socket, Door32, Unknown };

struct LineName {
  LineKind kind = LineKind::Unknown;
  std::string text;    // the name as written
  std::string device;  // Serial: COM1..COM4 are /dev/ttyS0..3, a path is itself
  // Telnet: the address to listen on (127.0.0.1 when the name gives none, an IPv6
  // address without its brackets) and the port, empty when it is not 1 to 65535.
  std::string host;
  std::string port;
  std::string digits;   // Socket: the text after "SOCKET:"
  int descriptor = -1;  // Socket: its number, -1 when it is not a decimal number

  bool is(LineKind other) const { return kind == other; }
  // A name the door knows: a telnet name only with a port from 1 to 65535.
  bool known() const {
    return kind != LineKind::Unknown && (kind != LineKind::Telnet || !port.empty());
  }
};

// DOS device names are case-blind, so com1 names the first port as COM1 does; the other
// names are matched as written.
LineName parseLineName(const std::string& text);

}  // namespace zaq
