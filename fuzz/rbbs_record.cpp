// The RBBS-PC node-record reader fed any message file, then the split of the name it
// read. The first byte chooses the record number: 2 to 9, or for 255 the largest
// number the command line can give, far beyond any file's end.
#include "core/door_state.h"
#include "setup/drop_files.h"
#include "setup/finish_setup.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  resetCallState();
  long recordNumber = data[0] == 255 ? 1L << 62 : 2 + data[0] % 8;
  std::string path = fuzz::writeScratchFile("MESSAGES", data + 1, size - 1);
  if (fuzz::runsThrough([&] { readRbbsRecord(path, recordNumber); })) {
    fuzz::require((size - 1) / 128 >= static_cast<std::size_t>(recordNumber),
                  "the record lies within the file");
    fuzz::require(callerRecord.callerName.size() == 31, "the name is its 31 positions");
    fuzz::require(callerRecord.connectSpeed.size() == 4, "the speed is its 4 positions");
    bool hasBlank = callerRecord.callerName.find(' ') != std::string::npos;
    fuzz::require(fuzz::runsThrough(splitCallerName) == hasBlank,
                  "a name splits when it has a blank");
  }
  return 0;
}
