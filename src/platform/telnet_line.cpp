// The line over one telnet connection: opening listens on the configured address,
// takes the first caller whose client stays through the negotiation and stops
// listening; the protocol (negotiation, commands, IAC escaping) is libtelnet's, and
// only the caller's typed bytes, with Enter made a single CR, reach the door. A gate in
// front of libtelnet refuses every option the door does not support and drops the
// subnegotiations of options not enabled, so libtelnet never starts what was not
// agreed (COMPRESS2 inflation above all). Carrier is the connection being open.
#include "platform/telnet_line.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bitset>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <optional>
#include <utility>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "platform/descriptor_io.h"
#include "platform/call_log.h"
#include "platform/end_signals.h"
#include "platform/open_files.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"

namespace zaq {

namespace {

// How many bytes of replies may wait for the caller to take them before the door stops
// reading: one read's replies are no longer than the read, so this is the most a
// caller who asks and never reads can make the door hold.
constexpr std::size_t pendingLimit = 4 * receiveQueueCapacity;

// How long a client that has connected may take to answer the door's two offers
// before it counts as the caller anyway (a raw client never answers).
constexpr double negotiationGraceSeconds = 1.0;

// We echo and send without go-aheads; binary is taken in both directions when the
// caller's client asks; everything else is refused.
const telnet_telopt_t supportedOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

bool supported(unsigned char option) {
  for (const telnet_telopt_t& entry : supportedOptions)
    if (entry.telopt == option) return true;
  return false;
}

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
  const std::string where = address.host + " port " + address.port;
  if (int error = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found); error != 0)
    throw DoorFailure(code::LineNotOpened, "cannot listen on " + where + ": " + gai_strerror(error));
  int fd = -1;
  int listenError = 0;
  for (addrinfo* candidate = found; candidate && fd < 0; candidate = candidate->ai_next) {
    fd = socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                candidate->ai_protocol);
    if (fd < 0) {
      listenError = errno;
      continue;
    }
    // Without it a door started again soon after a call may find the port still held
    // by the last connection; bind then fails, which is reported as for any port.
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, candidate->ai_addr, candidate->ai_addrlen) != 0 || listen(fd, 1) != 0) {
      listenError = errno;
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0)
    throw DoorFailure(code::LineNotOpened, "cannot listen on " + where + ": " + std::strerror(listenError));
  return fd;
}

bool makeNonBlocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// how: the call log's end of the call.
[[noreturn]] void endDoorWhileWaiting(const std::string& how) {
  logCallEnd(how);
  closeEverything();
  throw DoorEnded{};
}

// What stands between the caller's raw stream and libtelnet: data and commands pass,
// negotiation of an option the door does not support is answered here (DONT to WILL,
// WONT to DO; WONT and DONT leave it off, as it is), and a subnegotiation passes only
// for an option that is enabled. Such an option stays off for the whole connection, so
// each of its requests is answered once: a client that asks again and again gets no
// stream of refusals to pile up (RFC 1143's rule against negotiation loops). The
// state carries over between reads.
class NegotiationGate {
 public:
  // Gives the bytes libtelnet may see to `pass`, and the gate's own answers to
  // `answer`, in the order of the stream.
  template <typename Pass, typename Answer>
  void filter(const unsigned char* bytes, std::size_t size, const std::bitset<256>& enabled, Pass pass,
              Answer answer) {
    std::string& passing = passing_;
    passing.clear();
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char byte = bytes[i];
      switch (state_) {
        case State::Data:
          if (byte == TELNET_IAC)
            state_ = State::Command;
          else
            passing.push_back(static_cast<char>(byte));
          break;
        case State::Command:
          state_ = State::Data;
          if (byte >= TELNET_WILL && byte <= TELNET_DONT) {
            verb_ = byte;
            state_ = State::Option;
          } else if (byte == TELNET_SB) {
            state_ = State::SubOption;
          } else {
            passing += {static_cast<char>(TELNET_IAC), static_cast<char>(byte)};  // IAC IAC is data
          }
          break;
        case State::Option:
          state_ = State::Data;
          if (byte == TELNET_TELOPT_ECHO || byte == TELNET_TELOPT_SGA) answered_.set(byte);
          if (supported(byte)) {
            passing += {static_cast<char>(TELNET_IAC), static_cast<char>(verb_), static_cast<char>(byte)};
          } else if ((verb_ == TELNET_WILL || verb_ == TELNET_DO) && !refused(verb_, byte)) {
            (verb_ == TELNET_WILL ? refusedWill_ : refusedDo_).set(byte);
            pass(passing);
            passing.clear();
            const unsigned char refusal = verb_ == TELNET_WILL ? TELNET_DONT : TELNET_WONT;
            answer(std::string{static_cast<char>(TELNET_IAC), static_cast<char>(refusal), static_cast<char>(byte)});
          }
          break;
        case State::SubOption:
          state_ = State::Sub;
          passingSub_ = enabled[byte];
          if (passingSub_) passing += {static_cast<char>(TELNET_IAC), static_cast<char>(TELNET_SB), static_cast<char>(byte)};
          break;
        case State::Sub:
        case State::SubCommand:
          if (passingSub_) passing.push_back(static_cast<char>(byte));
          if (state_ == State::SubCommand)
            state_ = byte == TELNET_SE ? State::Data : State::Sub;
          else if (byte == TELNET_IAC)
            state_ = State::SubCommand;
          break;
      }
    }
    pass(passing);
  }

  // Whether the caller's client has answered both offers the door made (ECHO, SGA).
  bool offersAnswered() const { return answered_[TELNET_TELOPT_ECHO] && answered_[TELNET_TELOPT_SGA]; }

 private:
  enum class State { Data, Command, Option, SubOption, Sub, SubCommand };
  bool refused(unsigned char verb, unsigned char option) const {
    return (verb == TELNET_WILL ? refusedWill_ : refusedDo_)[option];
  }
  State state_ = State::Data;
  unsigned char verb_ = 0;
  bool passingSub_ = false;
  std::bitset<256> answered_;
  std::bitset<256> refusedWill_, refusedDo_;  // unsupported options already answered
  std::string passing_;  // kept between reads, so a busy caller costs no allocations
};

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
    if (connection_ >= 0) throw DoorFailure(code::LineNotOpened, "line " + comPort_ + " is open already");
    if (connected_ >= 0) {
      connection_ = std::exchange(connected_, -1);
      // A blocking socket would let one read or write hang the door for good.
      if (!makeNonBlocking(connection_)) {
        const int error = errno;
        close();
        throw DoorFailure(code::LineNotOpened, std::string("the caller's socket: ") + std::strerror(error));
      }
      startSession();
      return;
    }
    std::optional<ListenAddress> address = parseLineName(comPort_);
    if (!address)
      throw DoorFailure(code::LineNotOpened,
                        "cannot open line \"" + comPort_ + "\": TELNET: needs a port from 1 to 65535");
    waitForCaller(*address);
  }

  bool isOpen() const override { return connection_ >= 0; }

  void send(std::string_view bytes) override {
    if (!isOpen() || peerGone_ || bytes.empty()) return;
    telnet_send(telnet_, bytes.data(), bytes.size());
    flushPending(true);
  }

  // What the caller sent before hanging up is still read. After a read that took all
  // the socket had, it reads again only once a wait on the socket has woken (or at the
  // next carrier look).
  int bytesWaiting() override {
    if (received_.size() == 0 && !inputTaken_) receive();
    return static_cast<int>(received_.size());
  }

  void waitedForInput() override { inputTaken_ = false; }

  unsigned char receiveByte() override {
    if (received_.size() == 0) bytesWaiting();
    return received_.take();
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
  // The caller's close or reset makes the socket readable: it wakes every wait.
  int carrierPollMs() const override { return -1; }

 private:
  // Listens until a caller has connected and stayed through the negotiation, then
  // stops listening, so that a second caller is refused. A connection that closes
  // before its client has answered the door's offers or typed anything (a port
  // scanner, a probe) is no caller: the door listens on. Between passes the sysop's hot keys stay live; an
  // end signal (Ctrl-C at the sysop's terminal) ends the door, and so does the
  // inactivity time-out of DOOR.DEF when nobody calls.
  void waitForCaller(const ListenAddress& address) {
    OwnedFd listening{listenOn(address)};
    if (platform.console) {
      platform.console->write("Waiting for a caller on " + address.host + " port " + address.port +
                              " (Ctrl-C ends the door)");
      platform.console->newLine();
    }
    const double giveUpAt = doorTime() + leadingNumber(doorConfig.inactivityMinutesText) * 60;
    for (;;) {
      connection_ = acceptCaller(listening.fd, giveUpAt);
      startSession();
      if (callerStays(giveUpAt)) return;
      close();
      gate_ = NegotiationGate{};
      received_.clear();
    }
  }

  // The next connection; ends the door on an end signal or the time-out.
  int acceptCaller(int listening, double giveUpAt) {
    for (;;) {
      int connection = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (connection >= 0) return connection;
      pause(listening, giveUpAt);
    }
  }

  // Until the caller's client has answered both offers or typed a key (true), the
  // grace has passed with the connection still open (true), or the connection has
  // closed (false). A client that never answers has the grace to the millisecond.
  bool callerStays(double giveUpAt) {
    const double graceEnds = platform.clock->monotonicSeconds() + negotiationGraceSeconds;
    for (;;) {
      receive();
      if (peerGone_ || !farEndPresent(connection_, connection_)) return false;
      const double graceLeft = graceEnds - platform.clock->monotonicSeconds();
      if (gate_.offersAnswered() || received_.size() > 0 || graceLeft <= 0) return true;
      pause(connection_, giveUpAt, static_cast<int>(std::ceil(graceLeft * 1000)));
    }
  }

  // One pass of a wait: the hot keys, the end signal and the time-out, then a sleep
  // until the descriptor or a key is ready, the next second of the time of day, or
  // mostMs. The time-out is judged after the hot keys, by the second the sleep ends in.
  void pause(int fd, double giveUpAt, int mostMs = 1000) {
    runPollingPoint();
    if (hangUpRequested) endDoorWhileWaiting("hang-up signal " + endSignalName(hangUpRequested) + " while waiting for a caller");
    if (doorTime() > giveUpAt) noCallerCame();
    waitForDescriptor(fd, std::min(mostMs, platform.clock->millisecondsToNextSecond()));
  }

  // The wait for a caller ends as a wait for a line ends, with the same message.
  [[noreturn]] void noCallerCame() {
    if (platform.console) {
      platform.console->write(inactivityLogOffText());
      platform.console->newLine();
    }
    endDoorWhileWaiting("no caller came in " + doorConfig.inactivityMinutesText + " minutes of waiting");
  }

  void startSession() {
    // Small writes go out at once (a typed key's echo); without it they only go out
    // later, so nothing is lost.
    int on = 1;
    setsockopt(connection_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    telnet_ = telnet_init(supportedOptions, onTelnetEvent, 0, this);
    if (!telnet_) {
      close();
      throw DoorFailure(code::LineNotOpened, "cannot start the telnet protocol");
    }
    peerGone_ = streamEnded_ = false;
    lastWasCr_ = inputTaken_ = false;
    enabled_.reset();
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
    telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
    flushPending(true);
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
      case TELNET_EV_WILL:
      case TELNET_EV_DO:
        enabled_.set(event.neg.telopt);
        break;
      case TELNET_EV_WONT:
      case TELNET_EV_DONT:
        enabled_.reset(event.neg.telopt);
        break;
      case TELNET_EV_ERROR:
        // The caller's stream cannot be read any further.
        streamEnded_ = peerGone_ = true;
        break;
      default:
        // Commands and subnegotiations are libtelnet's business, not keys.
        break;
    }
  }

  // Enter comes as CR LF or CR NUL: the door reads the CR alone. The pair may be
  // split between two reads. The raw bytes read never outnumber the room in the
  // queue, and decoding only shrinks them, so every key finds room.
  void takeTyped(const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      unsigned char byte = static_cast<unsigned char>(bytes[i]);
      bool afterCr = lastWasCr_;
      lastWasCr_ = byte == 13;
      if (afterCr && (byte == 10 || byte == 0)) continue;
      if (received_.room() > 0) received_.push(byte);
    }
  }

  // One read, and the replies it calls for sent as far as the socket takes them. While
  // more replies wait than pendingLimit, the door reads nothing: it waits for the caller
  // to take them as any stalled send waits (failure 24 after the send time-out), and the
  // kernel holds back what the caller sends meanwhile.
  void receive() {
    if (!isOpen() || streamEnded_) return;
    if (pending_.size() >= pendingLimit) flushPending(true);
    if (peerGone_ || pending_.size() >= pendingLimit) return;
    receiveSomeRaw();
    if (!peerGone_) flushPending(false);
  }

  // One read of no more raw bytes than the queue has room for, through the gate into
  // libtelnet.
  void receiveSomeRaw() {
    unsigned char buffer[receiveQueueCapacity];
    if (!telnet_ || !received_.wantsMore()) return;
    Received got = receiveSome(connection_, buffer, received_.room());
    if (got.callerGone) streamEnded_ = peerGone_ = true;  // the caller hung up (end of stream, reset)
    inputTaken_ = got.tookAll;
    gate_.filter(
        buffer, got.bytes, enabled_,
        [this](const std::string& bytes) {
          if (telnet_ && !streamEnded_ && !bytes.empty()) telnet_recv(telnet_, bytes.data(), bytes.size());
        },
        [this](const std::string& bytes) { pending_ += bytes; });
  }

  // A look, at most once a millisecond, is a read: once the caller has gone it gives
  // the end of the stream or a reset, as a poll would. With the receive queue full it
  // is a poll.
  bool carrierPresent() {
    if (!isOpen() || peerGone_) return false;
    if (looks_.due()) {
      if (received_.wantsMore())
        receive();
      else if (!farEndPresent(connection_, connection_))
        peerGone_ = true;
    }
    return !peerGone_;
  }

  // Writes what libtelnet and the gate have produced. When waiting, a full socket
  // buffer is waited out until the caller has taken nothing for the send time-out
  // (failure 24); otherwise what does not fit now is left for the next send.
  void flushPending(bool wait) {
    if (pending_.empty() || peerGone_) {
      pending_.clear();
      return;
    }
    SendResult result;
    try {
      result = sendAll(connection_, true, pending_, wait ? sendTimeoutMs_ : 0);
    } catch (...) {
      pending_.clear();
      throw;
    }
    if (result.end == SendEnd::CallerGone) peerGone_ = true;
    if (result.end == SendEnd::Dropped) looks_.lookNext();
    pending_.erase(0, result.end == SendEnd::WouldWait ? result.sent : pending_.size());
  }

  std::string comPort_;
  int sendTimeoutMs_;
  int connected_ = -1;  // a caller's socket not yet opened as the line
  int connection_ = -1;
  telnet_t* telnet_ = nullptr;
  NegotiationGate gate_;
  std::bitset<256> enabled_;  // options libtelnet has agreed, either side
  bool peerGone_ = false;     // carrier lost: nothing more is sent
  bool streamEnded_ = false;  // nothing more can be read
  bool lastWasCr_ = false;
  bool inputTaken_ = false;  // the last read took all the socket had
  bool dtr_ = true;
  std::string pending_;  // bytes for the wire, protocol included, not yet sent
  ReceiveQueue received_;
  CarrierLooks looks_;
};

}  // namespace

bool isTelnetLineName(const std::string& comPort) { return parseLineName(comPort).has_value(); }

std::string telnetListenProblem(const std::string& comPort) {
  std::optional<ListenAddress> address = parseLineName(comPort);
  if (!address) return "\"" + comPort + "\" needs a port from 1 to 65535";
  try {
    OwnedFd listening{listenOn(*address)};
  } catch (const DoorFailure& failure) {
    return failure.what();
  }
  return "";
}

std::unique_ptr<RemoteLink> makeTelnetLine(const std::string& comPort, int sendTimeoutMs) {
  return std::make_unique<TelnetLine>(comPort, sendTimeoutMs);
}

std::unique_ptr<RemoteLink> makeTelnetLine(const std::string& comPort) {
  return makeTelnetLine(comPort, defaultSendTimeoutMs);
}

std::unique_ptr<RemoteLink> makeTelnetLineOnConnection(int connection) {
  return std::make_unique<TelnetLine>(connection, defaultSendTimeoutMs);
}

}  // namespace zaq
