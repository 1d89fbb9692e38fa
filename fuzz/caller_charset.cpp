// The caller's character set fed random bytes. The first byte chooses: bit 0 set, the
// rest is a UTF-8 caller's typing, read as keys (bit 1: with auto's two answers still
// awaited; bit 2: with them come late, after auto's wait); bit 0 clear, the rest is the
// door's own text, sent to a UTF-8 caller and read back. Typing: every key comes from
// at least one byte, and the plain ASCII keys are exactly the ASCII bytes typed (a
// longer form of an ASCII letter is never one), and so they are after auto's wait
// when no whole answer (which ends in R) was typed.
// Text of printable code page 437 characters reads back as itself.
#include "term/caller_charset.h"

#include <optional>
#include <string>

#include "platform/platform.h"
#include "support/door_fixture.h"
#include "support/fakes.h"
#include "support/fuzz_support.h"

using namespace zaq;

namespace {

std::string keysOf(const std::string& bytes, test::FakeLine& line) {
  line.type(bytes);
  std::string keys;
  while (std::optional<unsigned char> key = receiveCallerKey()) keys += static_cast<char>(*key);
  return keys;
}

// The bytes below 128 other than '?', which a character without a PC form also gives.
std::string plainAscii(const std::string& text) {
  std::string ascii;
  for (char c : text)
    if (static_cast<unsigned char>(c) < 128 && c != '?') ascii += c;
  return ascii;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::InMemoryDoor door;
  test::FakeClock& clock = door.clock;
  test::FakeLine& line = door.line;
  line.open("COM1: 19200,N,8,1,CS,DS,CD");
  callerCharset.utf8 = true;

  std::uint8_t choice = data[0];
  std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  if (choice & 1) {
    callerCharset.answersAwaited = (choice & 2) ? 2 : 0;
    if (choice & 4) {
      callerCharset.lateAnswers = 2;
      callerCharset.lateAnswersUntil = clock.monotonicSeconds() + 3;
    }
    std::string keys = keysOf(rest, line);
    fuzz::require(keys.size() <= rest.size(), "every key comes from at least one byte");
    if (!(choice & 2) && (!(choice & 4) || rest.find('R') == std::string::npos))
      fuzz::require(plainAscii(keys) == plainAscii(rest), "ASCII keys are the ASCII bytes typed");
  } else {
    std::string text;
    for (char c : rest)
      if (auto byte = static_cast<unsigned char>(c); byte >= 32 && byte != 127) text += c;
    fuzz::require(keysOf(callerBytes(text), line) == text, "printable text reads back as itself");
  }
  return 0;
}
