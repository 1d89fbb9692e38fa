#include "core/line_name.h"

#include <strings.h>

namespace zaq {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool isSerialPortName(const std::string& text) {
  return text.size() == 4 && strncasecmp(text.c_str(), "COM", 3) == 0 && text[3] >= '1' &&
         text[3] <= '4';
}

bool isDecimal(const std::string& digits, std::size_t longest) {
  return !digits.empty() && digits.size() <= longest &&
         digits.find_first_not_of("0123456789") == std::string::npos;
}

// "port" or "address:port"; an IPv6 address may stand in brackets.
void takeTelnetAddress(const std::string& rest, LineName& name) {
  name.host = "127.0.0.1";
  std::string port = rest;
  std::size_t lastColon = rest.rfind(':');
  if (lastColon != std::string::npos) {
    port = rest.substr(lastColon + 1);
    std::string host = rest.substr(0, lastColon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
      host = host.substr(1, host.size() - 2);
    if (!host.empty()) name.host = host;
  }
  if (isDecimal(port, 5) && std::stoi(port) >= 1 && std::stoi(port) <= 65535) name.port = port;
}

}  // namespace

LineName parseLineName(const std::string& text) {
  LineName name;
  name.text = text;
  if (text == "COM0") {
    name.kind = LineKind::Local;
  } else if (isSerialPortName(text)) {
    name.kind = LineKind::Serial;
    name.device = "/dev/ttyS" + std::string(1, static_cast<char>(text[3] - 1));
  } else if (!text.empty() && text[0] == '/') {
    name.kind = LineKind::Serial;
    name.device = text;
  } else if (text == "STDIO") {
    name.kind = LineKind::Stdio;
  } else if (startsWith(text, "TELNET:")) {
    name.kind = LineKind::Telnet;
    takeTelnetAddress(text.substr(7), name);
  } else if (startsWith(text, "SOCKET:")) {
    name.kind = LineKind::Socket;
    name.digits = text.substr(7);
    if (isDecimal(name.digits, 9)) name.descriptor = std::stoi(name.digits);
  } else if (text == door32LineName) {
    name.kind = LineKind::Door32;
  }
  return name;
}

}  // namespace zaq
