// DOOR.DEF read once: the items taken in order until the seventh or the first failure,
// the file closed at once, and the record kept for the rest of the run.
#include "setup/door_def.h"

#include <cmath>
#include <limits>
#include <memory>

#include "core/door_state.h"
#include "core/numbers.h"
#include "files/text_file.h"

namespace zaq {

const std::array<std::string_view, 7> doorDefItemNames{
    "sysop's first name", "sysop's last name",  "drop file path", "line",
    "BBS name",           "inactivity minutes", "door minutes"};

namespace {

std::optional<DoorDefFile> readThisRun;

DoorDefFile readDoorDefFile() {
  DoorDefFile file;
  std::unique_ptr<TextFile> text;
  try {
    text = TextFile::openForReading("DOOR.DEF");
  } catch (const DoorFailure& failure) {
    file.failure = failure;
    return file;
  }
  while (file.items.size() < doorDefItemNames.size()) {
    try {
      file.items.push_back(text->readItem());
    } catch (const DoorFailure& failure) {
      // An item missing is told by its number and meaning, which the sysop looks up.
      const std::size_t number = file.items.size() + 1;
      file.failure =
          failure.code != code::InputPastEnd
              ? failure
              : DoorFailure(failure.code, "DOOR.DEF ends before item " + std::to_string(number) +
                                              " (" + std::string(doorDefItemNames[number - 1]) +
                                              "); it needs 7 items");
      break;
    }
  }
  return file;
}

}  // namespace

const DoorDefFile& doorDefFile() {
  if (!readThisRun) readThisRun = readDoorDefFile();
  return *readThisRun;
}

void forgetDoorDefFile() { readThisRun.reset(); }

void readDoorDef() {
  const DoorDefFile& file = doorDefFile();
  auto item = [&file](std::size_t number) -> const std::string& {
    if (number > file.items.size()) throw *file.failure;
    return file.items[number - 1];
  };
  doorConfig.sysopFirstName = item(1);
  doorConfig.sysopLastName = item(2);
  doorConfig.dropFilePath = item(3);
  nameTheLine(item(4));
  doorConfig.bbsName = item(5);
  doorConfig.inactivityMinutesText = item(6);
  double minutes = leadingNumber(item(7));
  // Minutes are kept in single precision; a number beyond it is an overflow.
  if (std::fabs(minutes) > std::numeric_limits<float>::max())
    throw DoorFailure(code::Overflow, "DOOR.DEF item 7 (door minutes) is too large a number");
  doorConfig.doorMinutes = static_cast<float>(minutes);
}

}  // namespace zaq
