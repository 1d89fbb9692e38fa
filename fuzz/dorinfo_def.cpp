// The DORINFOx.DEF drop-file reader fed any file, then the split of the name it read.
// The first byte's lowest bit says whether the command line gave a node number.
#include "core/door_state.h"
#include "files/open_files.h"
#include "setup/drop_files.h"
#include "setup/finish_setup.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  resetCallState();
  doorConfig.nodeGiven = (data[0] & 1) != 0;
  std::string path = fuzz::writeScratchFile("DORINFO1.DEF", data + 1, size - 1);
  if (fuzz::runsThrough([&path] { readDorinfoDef(path); })) {
    const std::string& speed = callerRecord.connectSpeed;
    fuzz::require(!speed.empty() && (speed[0] == ' ' || speed[0] == '-'),
                  "the speed is in number-to-text form");
    fuzz::require(callerRecord.graphicsMode == 1 || callerRecord.graphicsMode == 2,
                  "graphics is plain or colour");
    fuzz::require(callerRecord.snoop, "snoop is on");
    fuzz::require(fuzz::runsThrough(splitCallerName), "first and last name are joined by a blank");
  }
  openFiles.dropFile.reset();
  return 0;
}
