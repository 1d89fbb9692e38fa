// DOOR.DEF, the door's own settings: read once per run into one record, whose items
// start-up, the standard-I/O look-ahead and the set-up check all take.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/failure.h"

namespace zaq {

// What each of DOOR.DEF's seven items holds, for messages that name an item.
extern const std::array<std::string_view, 7> doorDefItemNames;

// DOOR.DEF as the run read it: its first seven items as written (fewer when the reading
// failed), and the failure that ended the reading early.
struct DoorDefFile {
  std::vector<std::string> items;
  // One that cannot be opened or read is failed as TextFile fails it; one that ends
  // early is failure 62 "DOOR.DEF ends before item N (its meaning); it needs 7 items".
  std::optional<DoorFailure> failure;
};

// DOOR.DEF of the current directory, read at the first use in the run; resetCallState
// forgets it (forgetDoorDefFile), so the next call or test reads it again.
const DoorDefFile& doorDefFile();
void forgetDoorDefFile();

// DOOR.DEF's seven items into doorConfig: the first failure of the file, or failure 6
// for door minutes beyond single precision, is thrown where its item is taken, so the
// items before it are kept.
void readDoorDef();

}  // namespace zaq
