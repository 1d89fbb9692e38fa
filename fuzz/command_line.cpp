// The command-line scan fed any command tail: node number, RBBS-PC record number and
// the locked speed of /C and /C=.
#include <string>

#include "core/door_state.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::resetDoorState();
  std::string tail(reinterpret_cast<const char*>(data), size);
  if (!fuzz::runsThrough([&tail] { scanCommandLine(tail); })) return 0;
  fuzz::require(doorConfig.rbbsRecordNumber >= 2, "the record number is at least 2");
  bool speedSwitch = tail.find("/C") != std::string::npos || tail.find("/c") != std::string::npos;
  fuzz::require(speedSwitch || doorConfig.lockedSpeed == 0, "no speed is locked without /C");
  return 0;
}
