// The door's failure codes for what the operating system says of a file.
#pragma once

#include <string>

namespace zaq {

// The failure code for an operating-system error met on the file `path`: 53 missing
// file, 76 missing directory (ENOENT told apart by looking for the parent), 70
// permission, 52 a name too long, 61 a full disk, 75 any other.
int fileFailureCode(int errnoValue, const std::string& path);

// Throws the DoorFailure of that code, its text naming the file and the system's reason
// (for the sysop's note when a log record is lost).
[[noreturn]] void throwFileFailure(int errnoValue, const std::string& path);

}  // namespace zaq
