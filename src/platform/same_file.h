// Whether two descriptors, or a descriptor and a path, are one file: the STDIO line asks
// it of its two descriptors, the sysop's notes of standard error and the caller's line.
#pragma once

struct stat;

namespace zaq {

// One inode, or one character device by its number (a terminal reached by two names).
bool sameFile(const struct stat& first, const struct stat& second);
// The status of both descriptors so; false when either is not open.
bool sameFile(int first, int second);

}  // namespace zaq
