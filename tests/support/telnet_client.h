// A telnet client's view of the bytes a telnet line sent: what it would show.
#pragma once

#include <string>

namespace zaq::test {

// The data a telnet client shows for what came over the wire (commands and
// negotiation taken out, IAC IAC made one byte).
std::string decodedByTelnetClient(const std::string& wire);

}  // namespace zaq::test
