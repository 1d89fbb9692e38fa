// The DOOR32.SYS drop-file reader fed any file, then the split of the name it read and
// the line name it gives start-up.
#include "core/door_state.h"
#include "files/open_files.h"
#include "setup/drop_files.h"
#include "setup/finish_setup.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resetCallState();
  doorConfig.doorMinutes = 30;
  std::string path = fuzz::writeScratchFile("DOOR32.SYS", data, size);
  if (fuzz::runsThrough([&path] { readDoor32Sys(path); })) {
    const std::string& name = callerRecord.callerName;
    fuzz::require(name.size() >= 3 && name.compare(name.size() - 3, 3, "   ") == 0,
                  "the name ends in three blanks");
    fuzz::require(callerRecord.graphicsMode == 1 || callerRecord.graphicsMode == 2,
                  "graphics is plain or colour");
    fuzz::require(callerRecord.eightBitLine && callerRecord.snoop, "an 8-bit line, snoop on");
    fuzz::require(doorConfig.doorMinutes >= 0 && doorConfig.doorMinutes <= 30,
                  "the host's minutes only shorten the time");
    fuzz::require(
        callerRecord.door32Line.empty() || callerRecord.door32Line.compare(0, 7, "SOCKET:") == 0,
        "the line is SOCKET: or none");
    fuzz::require(!callerRecord.door32Line.empty() || callerRecord.connectSpeed == "0",
                  "no line means a local caller");
    fuzz::require(fuzz::runsThrough(splitCallerName), "a name with three blanks splits");
  }
  openFiles.dropFile.reset();
  return 0;
}
