// The line over one telnet connection: opening listens on the configured address,
// takes the first caller and stops listening; the protocol (negotiation, commands,
// subnegotiations, IAC escaping) is libtelnet's, and only the caller's typed bytes,
// with Enter made a single CR, reach the door. Carrier is the connection being open.
#include "platform/telnet_line.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <utility>

#include "core/failure.h"
#include "platform/end_signals.h"
#include "platform/open_files.h"
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "platform/write_wait.h"

namespace zaq {

namespace {

constexpr int waitPassMs = 200;

// We echo and send without go-aheads; binary is taken in both directions when the
// caller's client asks; everything else is refused.
const telnet_telopt_t supportedOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

struct ListenAddress {
  std::string host;
  std::string port;
};

// "TELNET:port" or "TELNET:address:port" (an IPv6 address may stand in brackets).
std::optional<ListenAddress> parseLineName(const std::string& comPort) {
  const std::string prefix = "TELNET:";
  if (comPort.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  std::string rest = comPort.substr(prefix.size());
  ListenAddress address{"127.0.0.1", rest};
  std::size_t lastColon = rest.rfind(':');
  if (lastColon != std::string::npos) {
    address.port = rest.substr(lastColon + 1);
    std::string host = rest.substr(0, lastColon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    if (!host.empty()) address.host = host;
  }
  if (address.port.empty() || address.port.size() > 5 ||
      address.port.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int port = std::stoi(address.port);
  if (port < 1 || port > 65535) return std::nullopt;
  return address;
}

// A descriptor closed when it goes out of scope.
struct OwnedFd {
  int fd = -1;
  ~OwnedFd() {
    if (fd >= 0) ::close(fd);
  }
};

int listenOn(const ListenAddress& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0)
    throw DoorFailure(code::LineNotOpened);
  int fd = -1;
  for (addrinfo* candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
    fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                candidate->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 || listen(fd, 1) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) throw DoorFailure(code::LineNotOpened);
  return fd;
}

class TelnetLine : public RemoteLink {
 public:
  TelnetLine(std::string comPort, int sendTimeoutMs) : comPort_(std::move(comPort)), sendTimeoutMs_(sendTimeoutMs) {}
  // A caller already connected: opening takes this socket instead of listening.
  TelnetLine(int connected, int sendTimeoutMs) : sendTimeoutMs_(sendTimeoutMs), connected_(connected) {}
  ~TelnetLine() override {
    close();
    if (connected_ >= 0) ::close(connected_);
  }
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  void open(const std::string&) override {
    if (connected_ >= 0) {
      connection_ = std::exchange(connected_, -1);
    } else {
      std::optional<ListenAddress> address = parseLineName(comPort_);
      if (!address || connection_ >= 0) throw DoorFailure(code::LineNotOpened);
      connection_ = waitForCaller(*address);
    }
    int on = 1;
    setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    telnet_ = telnet_init(supportedOptions, onTelnetEvent, 0, this);
    if (!telnet_) throw DoorFailure(code::LineNotOpened);
    peerGone_ = false;
    lastWasCr_ = false;
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    flushPending(true);
  }

  bool isOpen() const override { return connection_ >= 0; }

  void send(std::string_view bytes) override {
    if (!isOpen() || peerGone_ || bytes.empty()) return;
    telnet_send(telnet_, bytes.data(), bytes.size());
    flushPending(true);
  }

  int bytesWaiting() override {
    if (isOpen() && !peerGone_) {
      drainReceived();
      flushPending(false);
    }
    return static_cast<int>(received_.size());
  }

  unsigned char receiveByte() override {
    if (received_.empty()) bytesWaiting();
    if (received_.empty()) return 0;
    unsigned char byte = received_.front();
    received_.pop_front();
    return byte;
  }

  void close() override {
    if (telnet_) telnet_free(telnet_);
    telnet_ = nullptr;
    if (connection_ >= 0) ::close(connection_);
    connection_ = -1;
    pending_.clear();
  }

  std::uint8_t readIoPort(std::uint16_t address) override {
    if (isModemStatusAddress(address)) return carrierPresent() ? 0xB0 : 0x00;
    if (isModemControlAddress(address)) return dtr_ ? modemControlDtr : 0;
    return 0xFF;
  }

  // DTR means nothing to a connection; the bit is only kept for reading back.
  void writeIoPort(std::uint16_t address, std::uint8_t value) override {
    if (isModemControlAddress(address)) dtr_ = (value & modemControlDtr) != 0;
  }

  int receiveFd() const override { return connection_; }

 private:
  // Listens until one caller has connected, then stops listening, so that a second
  // caller is refused. Between passes the sysop's hot keys stay live, and an end
  // signal (Ctrl-C at the sysop's terminal) ends the door.
  int waitForCaller(const ListenAddress& address) {
    OwnedFd listening{listenOn(address)};
    if (platform.console) {
      platform.console->write("Waiting for a caller on " + address.host + " port " + address.port +
                              " (Ctrl-C ends the door)");
      platform.console->newLine();
    }
    for (;;) {
      if (hangUpRequested) {
        ::close(listening.fd);
        listening.fd = -1;
        closeEverything();
        throw DoorEnded{};
      }
      pollfd caller{listening.fd, POLLIN, 0};
      if (poll(&caller, 1, waitPassMs) > 0) {
        int connection = accept4(listening.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection >= 0) return connection;
      }
      runPollingPoint();
      if (platform.console) platform.console->refresh();
    }
  }

  static void onTelnetEvent(telnet_t*, telnet_event_t* event, void* self) {
    static_cast<TelnetLine*>(self)->handleEvent(*event);
  }

  void handleEvent(const telnet_event_t& event) {
    switch (event.type) {
      case TELNET_EV_DATA:
        takeTyped(event.data.buffer, event.data.size);
        break;
      case TELNET_EV_SEND:
        pending_.append(event.data.buffer, event.data.size);
        break;
      case TELNET_EV_ERROR:
        // The caller's stream cannot be read any further (a broken compressed stream).
        peerGone_ = true;
        break;
      default:
        // Commands, negotiation and subnegotiations are libtelnet's business, not keys.
        break;
    }
  }

  // Enter comes as CR LF or CR NUL: the door reads the CR alone. The pair may be
  // split between two reads.
  void takeTyped(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      unsigned char byte = static_cast<unsigned char>(bytes[i]);
      bool afterCr = lastWasCr_;
      lastWasCr_ = byte == 13;
      if (afterCr && (byte == 10 || byte == 0)) continue;
      received_.push_back(byte);
    }
  }

  void drainReceived() {
    char buffer[4096];
    while (telnet_ && !peerGone_) {
      ssize_t got = recv(connection_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        telnet_recv(telnet_, buffer, static_cast<std::size_t>(got));
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      peerGone_ = true;  // the caller hung up (end of stream, reset)
    }
  }

  bool carrierPresent() {
    if (!isOpen() || peerGone_) return false;
    drainReceived();
    return !peerGone_;
  }

  // Writes what libtelnet has produced. When waiting, a full socket buffer is waited
  // out until the caller has taken nothing for the send time-out (failure 24);
  // otherwise what does not fit now is left for the next send.
  void flushPending(bool wait) {
    std::size_t done = 0;
    double lastProgress = monotonicNow();
    // After an end signal the caller counts as gone: what is left unsent is dropped.
    while (done < pending_.size() && !peerGone_ && !hangUpRequested) {
      ssize_t written = ::send(connection_, pending_.data() + done, pending_.size() - done, MSG_NOSIGNAL);
      if (written > 0) {
        done += static_cast<std::size_t>(written);
        lastProgress = monotonicNow();
        continue;
      }
      int error = written < 0 ? errno : EAGAIN;
      if (error == EINTR) continue;
      if (error == EAGAIN || error == EWOULDBLOCK) {
        if (!wait) break;
        if (!waitUntilWritable(connection_, lastProgress, sendTimeoutMs_)) {
          pending_.clear();
          throw DoorFailure(code::DeviceTimeout);
        }
        continue;
      }
      // The caller has gone: not an error here, the carrier check after this output ends the call.
      if (error == EPIPE || error == ECONNRESET) {
        peerGone_ = true;
        break;
      }
      pending_.clear();
      raiseFailure(code::DeviceIoError);
      return;
    }
    pending_.erase(0, peerGone_ ? pending_.size() : done);
  }

  std::string comPort_;
  int sendTimeoutMs_;
  int connected_ = -1;  // a caller's socket not yet opened as the line
  int connection_ = -1;
  telnet_t* telnet_ = nullptr;
  bool peerGone_ = false;
  bool lastWasCr_ = false;
  bool dtr_ = true;
  std::string pending_;  // bytes for the wire, protocol included, not yet sent
  std::deque<unsigned char> received_;
};

}  // namespace

std::unique_ptr<RemoteLink> makeTelnetLine(const std::string& comPort, int sendTimeoutMs) {
  return std::make_unique<TelnetLine>(comPort, sendTimeoutMs);
}

std::unique_ptr<RemoteLink> makeTelnetLine(const std::string& comPort) {
  return makeTelnetLine(comPort, defaultSendTimeoutMs);
}

std::unique_ptr<RemoteLink> makeTelnetLineOnConnection(int connection) {
  fcntl(connection, F_SETFL, fcntl(connection, F_GETFL) | O_NONBLOCK);
  return std::make_unique<TelnetLine>(connection, defaultSendTimeoutMs);
}

}  // namespace zaq
