// The negotiation gate of a telnet line: what stands between the caller's raw stream
// and the telnet protocol library. Pure logic over bytes, so it is tested without
// sockets; the session (telnet_line.cpp) feeds it every read.
#pragma once

#include <bitset>
#include <cstddef>
#include <string>

namespace zaq {

// The protocol's bytes and the options the gate knows by number (RFC 854, 855, 856, 857,
// 858, 1073).
namespace telnet {
inline constexpr unsigned char se = 240, sb = 250, willVerb = 251, wontVerb = 252, doVerb = 253,
                               dontVerb = 254, iac = 255;
inline constexpr unsigned char binary = 0, echo = 1, suppressGoAhead = 3, naws = 31;
}  // namespace telnet

// The options the door takes, as the session's table for the protocol library says:
// it echoes and sends without go-aheads, takes binary both ways when asked, and takes
// the client's window size (WILL and WONT NAWS; the door has no window to tell, so a DO
// NAWS is refused like any other request).
constexpr bool doorSupports(unsigned char verb, unsigned char option) {
  if (option == telnet::naws) return verb == telnet::willVerb || verb == telnet::wontVerb;
  return option == telnet::binary || option == telnet::echo || option == telnet::suppressGoAhead;
}

// The most bytes of one subnegotiation that reach libtelnet (a NAWS report is 4, 8 with
// every byte doubled): a longer one is ended there, and the rest of it dropped, so a
// subnegotiation that never ends holds nothing in the protocol library.
inline constexpr std::size_t subnegotiationLimit = 64;

// What stands between the caller's raw stream and libtelnet: data and commands pass,
// negotiation of an option the door does not support is answered here (DONT to WILL,
// WONT to DO; WONT and DONT leave it off, as it is), and a subnegotiation passes only
// for an option that is enabled, and only its first subnegotiationLimit bytes. An
// unsupported option stays off for the whole connection, so each of its requests is
// answered once: a client that asks again and again gets no stream of refusals to pile
// up (RFC 1143's rule against negotiation loops). A negotiation that passes goes to
// libtelnet at once, so that a subnegotiation right behind the WILL that enables its
// option finds it enabled. The state carries over between reads.
class NegotiationGate {
 public:
  // Gives the bytes libtelnet may see to `pass`, and the gate's own answers to
  // `answer`, in the order of the stream.
  template <typename Pass, typename Answer>
  void filter(const unsigned char* bytes, std::size_t size, const std::bitset<256>& enabled,
              Pass pass, Answer answer) {
    std::string& passing = passing_;
    passing.clear();
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char byte = bytes[i];
      switch (state_) {
        case State::Data:
          if (byte == telnet::iac)
            state_ = State::Command;
          else
            passing.push_back(static_cast<char>(byte));
          break;
        case State::Command:
          state_ = State::Data;
          if (byte >= telnet::willVerb && byte <= telnet::dontVerb) {
            verb_ = byte;
            state_ = State::Option;
          } else if (byte == telnet::sb) {
            state_ = State::SubOption;
          } else {
            passing +=
                {static_cast<char>(telnet::iac), static_cast<char>(byte)};  // IAC IAC is data
          }
          break;
        case State::Option:
          state_ = State::Data;
          if (byte == telnet::echo || byte == telnet::suppressGoAhead) answered_.set(byte);
          if (doorSupports(verb_, byte)) {
            passing +=
                {static_cast<char>(telnet::iac), static_cast<char>(verb_), static_cast<char>(byte)};
            pass(passing);
            passing.clear();
          } else if ((verb_ == telnet::willVerb || verb_ == telnet::doVerb) &&
                     !refused(verb_, byte)) {
            (verb_ == telnet::willVerb ? refusedWill_ : refusedDo_).set(byte);
            pass(passing);
            passing.clear();
            const unsigned char refusal =
                verb_ == telnet::willVerb ? telnet::dontVerb : telnet::wontVerb;
            answer(std::string{static_cast<char>(telnet::iac), static_cast<char>(refusal),
                               static_cast<char>(byte)});
          }
          break;
        case State::SubOption:
          state_ = State::Sub;
          passingSub_ = enabled[byte];
          subBytes_ = 0;
          if (passingSub_)
            passing += {static_cast<char>(telnet::iac), static_cast<char>(telnet::sb),
                        static_cast<char>(byte)};
          break;
        case State::Sub:
        case State::SubCommand:
          if (passingSub_) passing.push_back(static_cast<char>(byte));
          if (state_ == State::SubCommand)
            state_ = byte == telnet::se ? State::Data : State::Sub;
          else if (byte == telnet::iac)
            state_ = State::SubCommand;
          // Cut between whole bytes of data, never inside an IAC pair.
          if (passingSub_ && state_ == State::Sub && ++subBytes_ >= subnegotiationLimit) {
            passing += {static_cast<char>(telnet::iac), static_cast<char>(telnet::se)};
            passingSub_ = false;
          }
          break;
      }
    }
    pass(passing);
  }

  // Whether the caller's client has answered both offers the door made (ECHO, SGA).
  bool offersAnswered() const {
    return answered_[telnet::echo] && answered_[telnet::suppressGoAhead];
  }

 private:
  enum class State { Data, Command, Option, SubOption, Sub, SubCommand };
  bool refused(unsigned char verb, unsigned char option) const {
    return (verb == telnet::willVerb ? refusedWill_ : refusedDo_)[option];
  }
  State state_ = State::Data;
  unsigned char verb_ = 0;
  bool passingSub_ = false;
  std::size_t subBytes_ = 0;  // of the subnegotiation passing now
  std::bitset<256> answered_;
  std::bitset<256> refusedWill_, refusedDo_;  // unsupported options already answered
  std::string passing_;  // kept between reads, so a busy caller costs no allocations
};

}  // namespace zaq
