// Paths taken apart and put together as plain text on '/' separators, and the two
// looks at the disk the set-up needs (the current directory, whether a directory
// exists). std::filesystem is not used: it brings the iostream and locale machinery
// into the door, with tables of relocated pointers written at every start
// (bench/README.md has the figures).
#pragma once

#include <string>

namespace zaq {

// The directory part: "a/b" -> "a", "b" -> "", "/b" -> "/", "a//b" -> "a".
std::string directoryOf(const std::string& path);

// The last part: "a/b" -> "b", "b" -> "b", "a/" -> "".
std::string lastPartOf(const std::string& path);

// The directory and the name joined by one '/'; the name alone when the directory is
// empty.
std::string joinPath(const std::string& directory, const std::string& name);

// A relative path made absolute from the current directory, "." and ".." parts and
// doubled separators taken out as written (links are not followed). An absolute path
// is only tidied so. When the current directory cannot be read, the path stays
// relative (tidied).
std::string absolutePath(const std::string& path);

// The current directory, or "." when it cannot be read.
std::string currentDirectory();

bool isDirectory(const std::string& path);

}  // namespace zaq
