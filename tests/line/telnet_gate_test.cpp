// The negotiation gate alone, on bytes: what reaches the protocol library, what the gate
// answers itself, in the order of the stream, also when a command is split between reads.
#include "line/telnet_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zaq {
namespace {

using namespace std::string_literals;

// The gate's output over the reads: "pass:" and "answer:" pieces in order (empty passes
// left out).
std::vector<std::string> filtered(NegotiationGate& gate, const std::vector<std::string>& reads,
                                  const std::bitset<256>& enabled = {}) {
  std::vector<std::string> out;
  // One gate takes the reads in turn, so a command cut at the end of one read is completed by the
  // next. Both callbacks append to the same vector, which keeps passes and answers in the order
  // they were made.
  for (const std::string& read : reads)
    gate.filter(
        reinterpret_cast<const unsigned char*>(read.data()), read.size(), enabled,
        [&out](const std::string& bytes) {
          // Just passes are dropped when empty; an empty answer would still show as a bare
          // "answer:" and fail the comparison.
          if (!bytes.empty()) out.push_back("pass:" + bytes);
        },
        [&out](const std::string& bytes) { out.push_back("answer:" + bytes); });
  return out;
}

TEST(NegotiationGate, PassesDataAndWhatTheDoorSupportsAndAnswersTheRest) {
  std::bitset<256> nawsEnabled;
  // 31 is 0x1f, the NAWS option byte in the cases below.
  nawsEnabled.set(31);
  struct Case {
    const char* what;
    // Reads holding a zero byte need the s suffix: as a plain literal, "\xff\xfb\x00" would end
    // after two bytes. Literals are split before a letter such as b, which would otherwise join
    // the hex escape.
    std::vector<std::string> reads;
    std::vector<std::string> out;
    // Left out, no option is enabled, which the dropped subnegotiations rely on.
    std::bitset<256> enabled = {};
  } cases[] = {
      {"data", {"abc"}, {"pass:abc"}},
      {"an escaped 255 is data", {"\xff\xff"}, {"pass:\xff\xff"}},
      {"WILL TTYPE is refused", {"\xff\xfb\x18"}, {"answer:\xff\xfe\x18"}},
      {"DO NAWS is refused", {"\xff\xfd\x1f"}, {"answer:\xff\xfc\x1f"}},
      {"WONT and DONT of an unsupported option leave it off", {"\xff\xfc\x18\xff\xfe\x1f"}, {}},
      {"ECHO, SGA, BINARY and WILL NAWS go to the library, each at once",
       {"\xff\xfd\x01\xff\xfd\x03\xff\xfb\x00\xff\xfb\x1f"s},
       {"pass:\xff\xfd\x01", "pass:\xff\xfd\x03", "pass:\xff\xfb\x00"s, "pass:\xff\xfb\x1f"}},
      {"the answer stands where the request stood",
       {"a\xff\xfb\x18"
        "b"},
       {"pass:a", "answer:\xff\xfe\x18", "pass:b"}},
      {"a request split between three reads", {"\xff", "\xfb", "\x18"}, {"answer:\xff\xfe\x18"}},
      {"COMPRESS2 not enabled: its start and data are dropped",
       {"\xff\xfa\x56\xff\xf0"
        "x"},
       {"pass:x"}},
      {"an enabled option's subnegotiation passes",
       {"\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s},
       {"pass:\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s},
       nawsEnabled},
      {"a subnegotiation split between reads",
       {"\xff\xfa\x56"
        "ab",
        "\xff",
        "\xf0"
        "c"},
       {"pass:c"}},
  };
  for (const Case& c : cases) {
    // A fresh gate for each case, so that no half-read command carries over.
    NegotiationGate gate;
    EXPECT_EQ(filtered(gate, c.reads, c.enabled), c.out) << c.what;
  }
}

TEST(NegotiationGate, OffersCountAsAnsweredOnceEchoAndSgaBothAre) {
  NegotiationGate gate;
  filtered(gate, {"\xff\xfd\x01"});
  EXPECT_FALSE(gate.offersAnswered());
  // The option byte comes in a second read, so the answer is complete only then.
  filtered(gate, {"\xff\xfe", "\x03"});  // DONT SGA is an answer too
  EXPECT_TRUE(gate.offersAnswered());
  NegotiationGate refusedOther;
  // DO TTYPE and WILL NAWS concern neither ECHO nor SGA, so they leave the offers unanswered.
  filtered(refusedOther, {"\xff\xfd\x18\xff\xfb\x1f"});
  EXPECT_FALSE(refusedOther.offersAnswered());
}

}  // namespace
}  // namespace zaq
