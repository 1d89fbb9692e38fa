// Opening the door's files: only regular files are read or written, an open never
// waits (a FIFO or a device would block open() itself), and the descriptors stay above
// the ones a host hands the door. For the readers and writers of files/.
#pragma once

#include <string>

#include "platform/owned_fd.h"

namespace zaq {

// Opens by name without waiting, retrying when a signal interrupts; -1 with errno on
// failure. O_NONBLOCK changes nothing on a regular file.
int openNow(const std::string& path, int flags);

// The descriptor when it is a regular file; else it is closed and failure 75 thrown
// (the code a read of a directory gets), its text naming what the file is.
OwnedFd keepIfRegular(OwnedFd fd, const std::string& path);

// A failed open's DoorFailure. A FIFO nobody reads refuses an open for writing that
// does not wait (ENXIO): it is named as the FIFO it is.
[[noreturn]] void throwOpenFailure(int errnoValue, const std::string& path);

// Opens a regular file or throws; with O_NOFOLLOW a symbolic link fails with 75, named
// as a link not written through.
OwnedFd openRegularFile(const std::string& path, int flags);

// Closes; a failed close of a written file means the bytes may not have landed, which
// is thrown as the file's failure.
void closeWrittenFile(OwnedFd fd, const std::string& path);

}  // namespace zaq
