// What a file is, by its mode, for the messages that refuse a file of the wrong kind: a
// bulletin that is a FIFO, a line that is a regular file, a feed that is a device.
#pragma once

#include <sys/types.h>

namespace zaq {

// "a regular file", "a directory", "a FIFO", "a socket", "a symbolic link" (from lstat),
// "a device"; "a special file" for any other mode.
const char* fileKindName(mode_t mode);

}  // namespace zaq
