// The PCBoard SYS drop-file reader fed any file, then the split of the name it read.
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
  std::string path = fuzz::writeScratchFile("PCBOARD.SYS", data, size);
  if (fuzz::runsThrough([&path] { readPcboardSys(path); })) {
    const std::string& name = callerRecord.callerName;
    fuzz::require(name.size() >= 3 && name.compare(name.size() - 3, 3, "   ") == 0,
                  "the name ends in three blanks");
    fuzz::require(callerRecord.graphicsMode == 1 || callerRecord.graphicsMode == 2,
                  "graphics is plain or colour");
    fuzz::require(callerRecord.snoop, "snoop is on");
    fuzz::require(fuzz::runsThrough(splitCallerName), "a name with three blanks splits");
  }
  openFiles.dropFile.reset();
  return 0;
}
