// The line over one telnet connection (DOOR.DEF item 4 "TELNET:...", or a connection the
// host has accepted, SOCKET:N): the session on a connected socket. Listening for the
// caller is set-up's (setup/telnet_wait.h), over the verbs of telnet_listener.h.
#pragma once

#include <bitset>
#include <memory>
#include <optional>
#include <string>

#include "line/descriptor_io.h"
#include "line/telnet_gate.h"
#include "platform/owned_fd.h"
#include "platform/remote_link.h"

struct telnet_t;
union telnet_event_t;

namespace zaq {

class TelnetLine : public RemoteLink {
 public:
  // A line with no caller yet: set-up's wait for a caller starts its session.
  explicit TelnetLine(int sendTimeoutMs = defaultSendTimeoutMs);
  // A caller already connected on the stream socket `connected`, which the line owns
  // from then on: opening makes it non-blocking and starts the session.
  TelnetLine(int connected, int sendTimeoutMs);
  ~TelnetLine() override;
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  // Starts the session on a connection just accepted (non-blocking), which the line
  // owns from then on: the door offers to echo and to suppress go-aheads, and asks for
  // the client's window size. Failure 64 when the protocol cannot be started.
  void startSession(int connection);
  // How the client of a session just started takes the negotiation, after one read:
  // Gone when the connection has closed, Answered once it has answered both offers
  // or typed a key, Undecided otherwise.
  enum class Arrival { Undecided, Answered, Gone };
  Arrival arrival();

  // A started session opens as it is; a connected socket starts its session here.
  void open(const std::string& spec) override;
  bool isOpen() const override { return connection_.get() >= 0; }
  void send(std::string_view bytes) override;
  int bytesWaiting() override;
  unsigned char receiveByte() override;
  // Ends the session and closes the connection.
  void close() override;
  std::uint8_t readIoPort(std::uint16_t address) override;
  // DTR means nothing to a connection; the bit is only kept for reading back.
  void writeIoPort(std::uint16_t address, std::uint8_t value) override;
  int receiveFd() const override { return connection_.get(); }
  void receiveFdWoke() override { input_.descriptorWoke(); }
  // The caller's close or reset makes the socket readable: it wakes every wait.
  int carrierPollMs() const override { return -1; }
  // The client's latest NAWS report, once it has sent one.
  std::optional<ScreenReport> reportedScreen() override;

 private:
  static void onTelnetEvent(telnet_t*, telnet_event_t* event, void* self);
  void handleEvent(const telnet_event_t& event);
  void takeTyped(const char* bytes, std::size_t size);
  void receive();
  void receiveSomeRaw();
  bool carrierPresent();
  void flushPending(bool wait);

  int sendTimeoutMs_;
  OwnedFd connected_;  // a caller's socket not yet opened as the line
  OwnedFd connection_;
  telnet_t* telnet_ = nullptr;
  NegotiationGate gate_;
  std::bitset<256> enabled_;        // options libtelnet has agreed, either side
  std::optional<ScreenSize> naws_;  // the client's window, as it last reported it
  bool peerGone_ = false;           // carrier lost: nothing more is sent
  bool streamEnded_ = false;        // nothing more can be read
  bool lastWasCr_ = false;
  bool dtr_ = true;
  std::string pending_;  // bytes for the wire, protocol included, not yet sent
  LineInput input_;
  CarrierLooks looks_;
};

// The line over a caller already connected on `connection` (see TelnetLine).
std::unique_ptr<RemoteLink> makeTelnetLineOnConnection(int connection,
                                                       int sendTimeoutMs = defaultSendTimeoutMs);

}  // namespace zaq
