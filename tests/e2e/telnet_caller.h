// The caller's end of a TELNET line for end-to-end tests: a door started on a free
// loopback port, and a raw-socket caller that puts bytes on the wire exactly as given
// and keeps what comes back both as wire bytes and as the text a telnet client shows.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "e2e/door_process.h"

namespace zaq::e2e {

// Writes DOOR.DEF (doorDef gets the line name "TELNET:127.0.0.1:port"), starts the door
// with the command-line arguments and waits until it listens. A port someone else took
// in the meantime is tried again with another. The port, or 0 when the door never listened.
int startListeningDoor(const DoorDirectory& directory,
                       const std::function<std::string(const std::string& lineName)>& doorDef,
                       std::unique_ptr<DoorProcess>& door,
                       const std::vector<std::string>& arguments = {});

// The tests' DOOR.DEF for a telnet line: the PCBoard DOOR.SYS as the drop file.
std::string telnetDoorDef(const std::string& lineName);

// One connection attempt to 127.0.0.1:port: the socket, or -errno.
int connectToLoopback(int port);

// A telnet command as it goes on the wire: IAC, the verb, the option when there is one.
std::string iac(unsigned char verb);
std::string iac(unsigned char verb, unsigned char option);

class TelnetCaller {
 public:
  explicit TelnetCaller(int port);  // connects, or throws
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  void send(const std::string& wireBytes);
  // Reads until `text` is in the shown text after the text of the last successful
  // wait (true), or `seconds` have passed or the door has hung up (false).
  bool waitFor(const std::string& text, double seconds = 5);
  // True once the door has closed the connection, within `seconds`.
  bool waitForHangUp(double seconds = 5);
  // Closes the connection: an orderly close, or a reset (as a client killed mid-call).
  void hangUp(bool reset = false);

  const std::string& wire() const { return wire_; }
  const std::string& shown() const { return shown_; }        // data, with IAC IAC as one 255
  const std::string& commands() const { return commands_; }  // every command, in order

 private:
  bool receive(double seconds);  // false on time-out or end of stream
  void decode(unsigned char byte);

  int fd_ = -1;
  bool ended_ = false;
  std::string wire_;
  std::string shown_;
  std::string commands_;
  std::size_t consumed_ = 0;
  enum class State { data, command, option, sub, subCommand } state_ = State::data;
};

}  // namespace zaq::e2e
