// The session over one telnet connection: the protocol (negotiation, commands, IAC
// escaping) is libtelnet's, and only the caller's typed bytes, with Enter made a single
// CR, reach the door. The negotiation gate (telnet_gate.h) in front of libtelnet refuses
// every option the door does not support and drops the subnegotiations of options not
// enabled, so libtelnet never starts what was not agreed (COMPRESS2 inflation above
// all). The client's window size (NAWS) is asked for and each report kept. Carrier is
// the connection being open.
#include "line/telnet_line.h"

#include <libtelnet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/failure.h"
#include "line/telnet_listener.h"
#include "platform/non_blocking.h"

namespace zaq {

namespace {

// We echo and send without go-aheads; binary is taken in both directions when the
// caller's client asks; the client may tell its window's size (NAWS); everything else
// is refused, by the gate (doorSupports).
const telnet_telopt_t supportedOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

// A NAWS report is the width and the height, two bytes each, high byte first (RFC 1073).
constexpr std::size_t nawsReportBytes = 4;

// How many bytes of replies may wait for the caller to take them before the door stops
// reading: one read's replies are no longer than the read, so this is the most a
// caller who asks and never reads can make the door hold.
constexpr std::size_t pendingLimit = 4 * receiveQueueCapacity;

}  // namespace

TelnetLine::TelnetLine(int sendTimeoutMs) : sendTimeoutMs_(sendTimeoutMs) {}

TelnetLine::TelnetLine(int connected, int sendTimeoutMs)
    : sendTimeoutMs_(sendTimeoutMs), connected_(connected) {}

TelnetLine::~TelnetLine() { close(); }

void TelnetLine::open(const std::string&) {
  if (isOpen()) return;
  if (connected_.get() < 0) throw DoorFailure(code::LineNotOpened, "the telnet line has no caller");
  OwnedFd connection{connected_.release()};
  // A blocking socket would let one read or write hang the door for good.
  if (!setNonBlocking(connection.get()))
    throw DoorFailure(code::LineNotOpened,
                      std::string("the caller's socket: ") + std::strerror(errno));
  startSession(connection.release());
}

void TelnetLine::startSession(int connection) {
  close();
  connection_.reset(connection);
  // Small writes go out at once (a typed key's echo); without it they only go out
  // later, so nothing is lost.
  int on = 1;
  setsockopt(connection_.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  telnet_ = telnet_init(supportedOptions, onTelnetEvent, 0, this);
  if (!telnet_) {
    close();
    throw DoorFailure(code::LineNotOpened, "cannot start the telnet protocol");
  }
  gate_ = NegotiationGate{};
  input_.clear();
  peerGone_ = streamEnded_ = false;
  lastWasCr_ = false;
  enabled_.reset();
  naws_.reset();
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  flushPending(true);
}

TelnetLine::Arrival TelnetLine::arrival() {
  receive();
  if (peerGone_ || !farEndPresent(connection_.get(), connection_.get())) return Arrival::Gone;
  return gate_.offersAnswered() || input_.queue.size() > 0 ? Arrival::Answered : Arrival::Undecided;
}

void TelnetLine::send(std::string_view bytes) {
  if (!isOpen() || peerGone_ || bytes.empty()) return;
  telnet_send(telnet_, bytes.data(), bytes.size());
  flushPending(true);
}

// What the caller sent before hanging up is still read. After a read that took all
// the socket had, it reads again only once a wait on the socket has woken (or at the
// next carrier look).
int TelnetLine::bytesWaiting() {
  return input_.bytesWaiting([this] { receive(); });
}

unsigned char TelnetLine::receiveByte() {
  return input_.takeByte([this] { receive(); });
}

void TelnetLine::close() {
  if (telnet_) telnet_free(telnet_);
  telnet_ = nullptr;
  connection_.reset();
  pending_.clear();
}

// A report already in the socket is read first: it came before what the caller types
// next.
std::optional<RemoteLink::ScreenReport> TelnetLine::reportedScreen() {
  receive();
  if (!naws_) return std::nullopt;
  return ScreenReport{*naws_, ScreenSource::Telnet};
}

std::uint8_t TelnetLine::readIoPort(std::uint16_t address) {
  if (isModemStatusAddress(address)) return carrierPresent() ? 0xB0 : 0x00;
  if (isModemControlAddress(address)) return dtr_ ? modemControlDtr : 0;
  return 0xFF;
}

void TelnetLine::writeIoPort(std::uint16_t address, std::uint8_t value) {
  if (isModemControlAddress(address)) dtr_ = (value & modemControlDtr) != 0;
}

void TelnetLine::onTelnetEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetLine*>(self)->handleEvent(*event);
}

void TelnetLine::handleEvent(const telnet_event_t& event) {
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
    case TELNET_EV_SUBNEGOTIATION:
      // Each report replaces the last; one of another length is no report.
      if (event.sub.telopt == TELNET_TELOPT_NAWS && event.sub.size == nawsReportBytes) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(event.sub.buffer);
        naws_ = ScreenSize{bytes[2] << 8 | bytes[3], bytes[0] << 8 | bytes[1]};
      }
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
void TelnetLine::takeTyped(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char byte = static_cast<unsigned char>(bytes[i]);
    bool afterCr = lastWasCr_;
    lastWasCr_ = byte == 13;
    if (afterCr && (byte == 10 || byte == 0)) continue;
    if (input_.queue.room() > 0) input_.queue.push(byte);
  }
}

// One read, and the replies it calls for sent as far as the socket takes them. While
// more replies wait than pendingLimit, the door reads nothing: it waits for the caller
// to take them as any stalled send waits (failure 24 after the send time-out), and the
// kernel holds back what the caller sends meanwhile.
void TelnetLine::receive() {
  if (!isOpen() || streamEnded_) return;
  if (pending_.size() >= pendingLimit) flushPending(true);
  if (peerGone_ || pending_.size() >= pendingLimit) return;
  receiveSomeRaw();
  if (!peerGone_) flushPending(false);
}

// One read of no more raw bytes than the queue has room for, through the gate into
// libtelnet.
void TelnetLine::receiveSomeRaw() {
  unsigned char buffer[receiveQueueCapacity];
  if (!telnet_ || !input_.queue.wantsMore()) return;
  Received got = receiveSome(connection_.get(), buffer, input_.queue.room());
  if (got.callerGone) streamEnded_ = peerGone_ = true;  // the caller hung up (end of stream, reset)
  input_.tookRead(got);
  gate_.filter(
      buffer, got.bytes, enabled_,
      [this](const std::string& bytes) {
        if (telnet_ && !streamEnded_ && !bytes.empty())
          telnet_recv(telnet_, bytes.data(), bytes.size());
      },
      [this](const std::string& bytes) { pending_ += bytes; });
}

// A look, at most once a millisecond, is a read: once the caller has gone it gives
// the end of the stream or a reset, as a poll would. With the receive queue full it
// is a poll.
bool TelnetLine::carrierPresent() {
  if (!isOpen() || peerGone_) return false;
  if (looks_.startLookIfDue()) {
    if (input_.queue.wantsMore())
      receive();
    else if (!farEndPresent(connection_.get(), connection_.get()))
      peerGone_ = true;
  }
  return !peerGone_;
}

// Writes what libtelnet and the gate have produced. When waiting, a full socket
// buffer is waited out until the caller has taken nothing for the send time-out
// (failure 24); otherwise what does not fit now is left for the next send.
void TelnetLine::flushPending(bool wait) {
  if (pending_.empty() || peerGone_) {
    pending_.clear();
    return;
  }
  SendResult result;
  try {
    result = sendAll(connection_.get(), true, pending_, wait ? sendTimeoutMs_ : 0);
  } catch (...) {
    pending_.clear();
    throw;
  }
  if (result.end == SendEnd::CallerGone) peerGone_ = true;
  if (result.end == SendEnd::Dropped) looks_.lookNext();
  pending_.erase(0, result.end == SendEnd::WouldWait ? result.sent : pending_.size());
}

std::unique_ptr<RemoteLink> makeTelnetLineOnConnection(int connection, int sendTimeoutMs) {
  return std::make_unique<TelnetLine>(connection, sendTimeoutMs);
}

}  // namespace zaq
