// Looks at the door's line and files without using them, for the set-up check:
// each answer is empty when all is well, else what is wrong in plain words. Nothing
// is written, created or changed.
#pragma once

#include <string>

namespace zaq {

// Whether the line DOOR.DEF item 4 names could be opened: a device is opened for
// reading and writing and closed again, its settings untouched; a telnet address
// is bound and released at once. COM0 and STDIO need nothing.
std::string lineProblem(const std::string& comPort);

// Whether the door could append to the file: an existing one must be a regular file
// (not a link) it may write; a missing one needs a directory it may write in.
std::string appendProblem(const std::string& path);

// Whether something other than a regular file stands at the path (a link, a directory,
// a FIFO, a device), which no permission makes a file the door appends to.
bool isNotAFile(const std::string& path);

// Whether the file exists and can be read as a regular file.
std::string readProblem(const std::string& path);

}  // namespace zaq
