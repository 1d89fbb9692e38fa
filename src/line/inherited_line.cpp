// SOCKET:N. The descriptor is looked at once, when the line is made: a terminal
// becomes a STDIO line on it, a connected stream socket a telnet line over it, and
// anything else a line that fails to open with the reason. The telnet line makes the
// socket non-blocking; the socket's file is shared with the host, so its flags are
// put back when the line closes.
#include "line/inherited_line.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/line_name.h"
#include "line/descriptor_io.h"
#include "line/failing_line.h"
#include "line/stdio_line.h"
#include "line/telnet_line.h"

namespace zaq {

namespace {

enum class Kind { Terminal, Socket, Unusable };

// What the descriptor is, and for an unusable one why.
Kind kindOf(int fd, std::string& why) {
  if (fcntl(fd, F_GETFD) < 0) {
    why = "is not open";
    return Kind::Unusable;
  }
  if (isatty(fd)) return Kind::Terminal;
  struct stat status {};
  if (fstat(fd, &status) != 0) {
    why = std::string("cannot be examined: ") + std::strerror(errno);
    return Kind::Unusable;
  }
  if (!S_ISSOCK(status.st_mode)) {
    why = S_ISREG(status.st_mode)    ? "is a file, neither a socket nor a terminal"
          : S_ISFIFO(status.st_mode) ? "is a pipe, neither a socket nor a terminal"
          : S_ISDIR(status.st_mode)  ? "is a directory, neither a socket nor a terminal"
                                     : "is a device that is not a terminal, nor a socket";
    return Kind::Unusable;
  }
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    why = "is a socket, but not a stream socket";
    return Kind::Unusable;
  }
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
    why = "is a socket that is not connected";
    return Kind::Unusable;
  }
  return Kind::Socket;
}

// The STDIO or telnet line on the inherited descriptor, under the line's own name:
// the configuration text begins with "SOCKET:N", which the line underneath does not
// know, so the speed and format after it are handed on alone.
class InheritedLine : public RemoteLink {
 public:
  InheritedLine(std::string name, int fd, Kind kind, int sendTimeoutMs)
      : name_(std::move(name)), fd_(fd), socket_(kind == Kind::Socket) {
    if (socket_) {
      savedFlags_ = fcntl(fd, F_GETFL);
      inner_ = makeTelnetLineOnConnection(fd, sendTimeoutMs);
    } else {
      inner_ = fd <= 1 ? std::make_unique<StdioLine>(0, 1, sendTimeoutMs)
                       : std::make_unique<StdioLine>(fd, fd, sendTimeoutMs);
    }
  }
  ~InheritedLine() override { restoreFlags(); }
  InheritedLine(const InheritedLine&) = delete;
  InheritedLine& operator=(const InheritedLine&) = delete;

  void open(const std::string& spec) override {
    if (spec.compare(0, name_.size(), name_) == 0)
      inner_->open("FD" + spec.substr(name_.size()));
    else
      inner_->open(spec);
  }
  bool isOpen() const override { return inner_->isOpen(); }
  void send(std::string_view bytes) override { inner_->send(bytes); }
  int bytesWaiting() override { return inner_->bytesWaiting(); }
  unsigned char receiveByte() override { return inner_->receiveByte(); }
  void close() override {
    restoreFlags();
    inner_->close();
  }
  // Before the telnet line is open, the caller is there while the connection is.
  std::uint8_t readIoPort(std::uint16_t address) override {
    if (socket_ && !inner_->isOpen() && isModemStatusAddress(address))
      return farEndPresent(fd_, fd_) ? 0xB0 : 0x00;
    return inner_->readIoPort(address);
  }
  void writeIoPort(std::uint16_t address, std::uint8_t value) override {
    inner_->writeIoPort(address, value);
  }
  int receiveFd() const override { return inner_->receiveFd(); }
  void receiveFdWoke() override { inner_->receiveFdWoke(); }
  int carrierPollMs() const override { return inner_->carrierPollMs(); }
  std::optional<ScreenReport> reportedScreen() override { return inner_->reportedScreen(); }

 private:
  // Only while the descriptor is still the host's socket: the line closes it.
  void restoreFlags() {
    if (savedFlags_ >= 0) fcntl(fd_, F_SETFL, savedFlags_);
    savedFlags_ = -1;
  }

  std::string name_;
  int fd_;
  bool socket_;
  int savedFlags_ = -1;
  std::unique_ptr<RemoteLink> inner_;
};

}  // namespace

std::unique_ptr<RemoteLink> makeInheritedLine(const LineName& name, int sendTimeoutMs) {
  const std::string& lineName = name.text;
  const std::string& digits = name.digits;
  if (name.descriptor < 0)
    return makeFailingLine("line " + lineName + ": \"" + digits + "\" is not a descriptor number");
  std::string why;
  Kind kind = kindOf(name.descriptor, why);
  if (kind == Kind::Unusable)
    return makeFailingLine("line " + lineName + ": descriptor " + digits + " " + why);
  return std::make_unique<InheritedLine>(lineName, name.descriptor, kind, sendTimeoutMs);
}

}  // namespace zaq
