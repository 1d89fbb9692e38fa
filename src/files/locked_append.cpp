#include "files/locked_append.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/file_failure.h"
#include "files/file_lookup.h"
#include "files/regular_file.h"
#include "platform/end_signals.h"

namespace zaq {

void appendToFile(const std::string& name, const std::string& bytes) {
  std::string path = lookUpFile(name);
  OwnedFd fd = openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
  // The lock keeps other doors' appends out between this one's write and its cutting
  // back; appends that land whole need no lock, so a lock held elsewhere for long is
  // waited for only a moment. Closing the file gives the lock up.
  for (int tries = 0; tries < 1000 && flock(fd.get(), LOCK_EX | LOCK_NB) != 0; ++tries) {
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    sleepUnlessEnded(nullptr, 0, 1);
  }
  const off_t start = ::lseek(fd.get(), 0, SEEK_END);
  ssize_t written;
  do written = ::write(fd.get(), bytes.data(), bytes.size());
  while (written < 0 && errno == EINTR);
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) {
    int writeError = written < 0 ? errno : ENOSPC;  // a short write: the disk filled up
    // A record is whole or absent: the part written is cut off again, unless another
    // append (one that did not wait for the lock) has landed after it.
    struct stat after {};
    if (written > 0 && start >= 0 && ::fstat(fd.get(), &after) == 0 &&
        after.st_size == start + written)
      while (::ftruncate(fd.get(), start) != 0 && errno == EINTR) {
      }
    throwFileFailure(writeError, path);
  }
  closeWrittenFile(std::move(fd), path);
}

}  // namespace zaq
