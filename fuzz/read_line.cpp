// Line input fed a random key stream, answer after answer, until the door ends. The
// first byte sets up the call: bit 0 local mode, bit 1 snoop, bit 2 ANSI colour, bit
// 3 the caller's keys come from the local keyboard, bit 4 the carrier drops after the
// last key, bits 5-7 the minutes of the time limit (0: none). In the rest, the bytes
// F8, F9 and FA press those hot keys, each a second after the keys before it; on the
// keyboard a 0 and the next byte are a key with a scan code. Every wait ends: a
// remote call times out after a minute without a line, and the fake clock stops any
// wait past its pause limit (a local call, the F8 answer, a chat).
#include <filesystem>
#include <stdexcept>
#include <string>

#include "call/call.h"
#include "core/door_state.h"
#include "files/call_log.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "support/door_fixture.h"
#include "support/fakes.h"
#include "support/fuzz_support.h"
#include "sysop/time_limit.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

using namespace zaq;

namespace {

const std::string endlessWait = "FakeClock: the door waited without end";

// A key line input keeps in an answer: a printable one (128 included), never ';'.
bool answerKey(char key) {
  auto code = static_cast<unsigned char>(key);
  return code >= 32 && code <= 128 && key != ';';
}

void setUpCall(std::uint8_t call, test::FakeLine& line) {
  bool local = (call & 1) != 0;
  nameTheLine(local ? "COM0" : "COM1");
  doorConfig.modemControlPort = local ? 764 : 1020;
  doorConfig.modemStatusPort = local ? 766 : 1022;
  doorConfig.bbsName = "FUZZ BBS";
  doorConfig.inactivityMinutesText = "1";
  doorConfig.sysopFirstName = "Pat";
  doorConfig.sysopLastName = "Jones";
  doorConfig.doorMinutes = static_cast<float>(call >> 5);
  if (!local) line.open("COM1: 19200,N,8,1,CS,DS,CD");
  callerRecord.localMode = local;
  callerRecord.snoop = (call & 2) != 0;
  callerRecord.graphicsMode = (call & 4) != 0 ? 2 : 1;
  terminalState.ansiColour = callerRecord.graphicsMode == 2;
  terminalState.sendLineFeeds = true;
  if (doorConfig.doorMinutes > 0) startTimeLimit();
}

// Plays the stream on the keyboard or the line; the time of its last key.
double playKeys(const std::uint8_t* keys, std::size_t size, bool onKeyboard,
                test::FakeConsole& console, test::FakeLine& line) {
  double at = 0;
  for (std::size_t i = 0; i < size; ++i) {
    std::uint8_t byte = keys[i];
    if (byte >= 0xF8 && byte <= 0xFA) {
      at += 1;
      console.pressHotKey(static_cast<HotKey>(byte - 0xF8), at);
    } else if (onKeyboard && byte == 0 && i + 1 < size) {
      console.pressScanKey(keys[++i], at);
    } else if (onKeyboard) {
      console.type(std::string(1, static_cast<char>(byte)), at);
    } else {
      line.type(std::string(1, static_cast<char>(byte)), at);
    }
  }
  return at;
}

}  // namespace

// Each input's call ends in the call log: it runs in the scratch directory, where a
// directory stands in the log's place, so the log is passed over and no file grows.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  installCallHooks();
  std::filesystem::path scratch =
      std::filesystem::path(fuzz::scratchPath(callLogName)).parent_path();
  std::filesystem::create_directory(scratch / callLogName);
  std::filesystem::current_path(scratch);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzz::InMemoryDoor door;
  test::FakeClock& clock = door.clock;
  test::FakeConsole& console = door.console;
  test::FakeLine& line = door.line;
  clock.pauseLimit = 1000;
  startClockDays();

  std::uint8_t call = data[0];
  setUpCall(call, line);
  bool onKeyboard = callerRecord.localMode || (call & 8) != 0;
  double lastKeyAt = playKeys(data + 1, size - 1, onKeyboard, console, line);
  if (call & 16) line.dropCarrier(lastKeyAt + 0.5);

  std::size_t answers = 0;
  try {
    fuzz::runsThrough([&] {
      for (;;) {
        std::string answer = readLine();
        fuzz::require(answer == inputState.lineBuffer, "the answer is left in the line buffer");
        fuzz::require(answer.size() <= 255, "an answer holds at most 255 keys");
        for (char key : answer)
          fuzz::require(answerKey(key), "an answer holds printable keys only");
        for (char key : inputState.typeAhead)
          fuzz::require(key == '\r' || answerKey(key), "queued keys are printable keys and CRs");
        fuzz::require(++answers <= 2 * size, "every answer takes a CR or a ';' of the stream");
      }
    });
  } catch (const std::runtime_error& stop) {
    if (stop.what() != endlessWait) throw;
  }
  return 0;
}
