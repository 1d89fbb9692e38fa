// Looks at the door's line and files without using them, for the set-up check:
// each answer is empty when all is well, else what is wrong in plain words. Nothing
// is written, created or changed.
#pragma once

#include <cstddef>
#include <string>

#include "core/line_name.h"

namespace zaq {

// Whether the line DOOR.DEF item 4 names could be opened: a device is opened for
// reading and writing and closed again, its settings untouched; a telnet address
// is bound and released at once. COM0 and STDIO need nothing.
std::string lineProblem(const LineName& name);

// Whether the door could append to the file: an existing one must be a regular file
// (not a link) it may write; a missing one needs a directory it may write in.
std::string appendProblem(const std::string& path);

// Whether something other than a regular file stands at the path (a link, a directory,
// a FIFO, a device), which no permission makes a file the door appends to.
bool isNotAFile(const std::string& path);

// Whether the file exists and can be read as a regular file.
std::string readProblem(const std::string& path);

// Whether anything has the name, a link to nothing included.
bool pathExists(const std::string& path);

// Whether the door may open the existing file for appending, as it opens a bulletin
// before reading it. The file is opened and closed again; nothing is written.
std::string appendOpenProblem(const std::string& path);

// The lines of a text file wider than `columns` (LF or CR LF line ends, one byte a
// column), in its first 64 MiB: how many, and the number of the first (from 1).
struct WideLines {
  long count = 0;
  long firstLine = 0;
};
WideLines findWideLines(const std::string& path, std::size_t columns);

}  // namespace zaq
