// Every kind of line name taken apart, with what each kind keeps of its name, and the
// names that are none of them.
#include "core/line_name.h"

#include <gtest/gtest.h>

#include <string>

namespace zaq {
namespace {

TEST(LineName, EachKindAndWhatItKeeps) {
  struct Case {
    std::string text;
    LineKind kind;
    std::string device, host, port, digits;
    int descriptor;
    bool known;
  } cases[] = {
      {"COM0", LineKind::Local, "", "", "", "", -1, true},
      {"com0", LineKind::Unknown, "", "", "", "", -1, false},  // COM0 only as written
      {"COM1", LineKind::Serial, "/dev/ttyS0", "", "", "", -1, true},
      {"com4", LineKind::Serial, "/dev/ttyS3", "", "", "", -1, true},
      {"Com2", LineKind::Serial, "/dev/ttyS1", "", "", "", -1, true},
      {"COM5", LineKind::Unknown, "", "", "", "", -1, false},
      {"COM12", LineKind::Unknown, "", "", "", "", -1, false},
      {"COM1 ", LineKind::Unknown, "", "", "", "", -1, false},
      {"/dev/ttyUSB0", LineKind::Serial, "/dev/ttyUSB0", "", "", "", -1, true},
      {"/", LineKind::Serial, "/", "", "", "", -1, true},
      {"dev/ttyS0", LineKind::Unknown, "", "", "", "", -1, false},
      {"STDIO", LineKind::Stdio, "", "", "", "", -1, true},
      {"stdio", LineKind::Unknown, "", "", "", "", -1, false},
      {"TELNET:2323", LineKind::Telnet, "", "127.0.0.1", "2323", "", -1, true},
      {"TELNET:0.0.0.0:23", LineKind::Telnet, "", "0.0.0.0", "23", "", -1, true},
      {"TELNET:[::1]:2323", LineKind::Telnet, "", "::1", "2323", "", -1, true},
      {"TELNET::2323", LineKind::Telnet, "", "127.0.0.1", "2323", "", -1, true},
      {"TELNET:65535", LineKind::Telnet, "", "127.0.0.1", "65535", "", -1, true},
      {"TELNET:65536", LineKind::Telnet, "", "127.0.0.1", "", "", -1, false},
      {"TELNET:0", LineKind::Telnet, "", "127.0.0.1", "", "", -1, false},
      {"TELNET:", LineKind::Telnet, "", "127.0.0.1", "", "", -1, false},
      {"TELNET:x", LineKind::Telnet, "", "127.0.0.1", "", "", -1, false},
      {"telnet:23", LineKind::Unknown, "", "", "", "", -1, false},
      {"SOCKET:5", LineKind::Socket, "", "", "", "5", 5, true},
      {"SOCKET:007", LineKind::Socket, "", "", "", "007", 7, true},
      {"SOCKET:", LineKind::Socket, "", "", "", "", -1, true},
      {"SOCKET:-1", LineKind::Socket, "", "", "", "-1", -1, true},
      {"SOCKET:1234567890", LineKind::Socket, "", "", "", "1234567890", -1, true},
      {"DOOR32", LineKind::Door32, "", "", "", "", -1, true},
      {"door32", LineKind::Unknown, "", "", "", "", -1, false},
      {"", LineKind::Unknown, "", "", "", "", -1, false},
      {"LPT1", LineKind::Unknown, "", "", "", "", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("\"" + c.text + "\"");
    const LineName name = parseLineName(c.text);
    EXPECT_EQ(name.text, c.text);
    EXPECT_EQ(name.kind, c.kind);
    EXPECT_EQ(name.device, c.device);
    EXPECT_EQ(name.host, c.host);
    EXPECT_EQ(name.port, c.port);
    EXPECT_EQ(name.digits, c.digits);
    EXPECT_EQ(name.descriptor, c.descriptor);
    EXPECT_EQ(name.known(), c.known);
  }
}

}  // namespace
}  // namespace zaq
