// The DOOR.DEF reader fed any file: the seven items, the register addresses and the
// drop-file kind. Reading runs in the scratch directory, where the input is DOOR.DEF.
#include "setup/door_def.h"

#include <filesystem>

#include "core/door_state.h"
#include "setup/drop_files.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resetCallState();
  std::string path = fuzz::writeScratchFile("DOOR.DEF", data, size);
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::path(path).parent_path());
  bool read = fuzz::runsThrough([] {
    readDoorDef();
    chooseRegisterAddresses();
    doorConfig.dropFileKind = chooseDropFileKind(doorConfig.dropFilePath);
  });
  std::filesystem::current_path(previous);
  if (read) {
    for (const std::string* item :
         {&doorConfig.sysopFirstName, &doorConfig.sysopLastName, &doorConfig.dropFilePath,
          &doorConfig.comPort, &doorConfig.bbsName, &doorConfig.inactivityMinutesText})
      fuzz::require(item->find('\n') == std::string::npos, "an item ends at its line end");
    bool firstPort = doorConfig.comPort == "COM1";
    fuzz::require(doorConfig.modemStatusPort == (firstPort ? 1022 : 766),
                  "COM1 alone has the first UART");
  }
  return 0;
}
