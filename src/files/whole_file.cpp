/*
 * Reads a regular file into memory in one go, bounded by the caller's limit. The kind is checked
 * by name before the open and again on the descriptor, whose size then decides both the limit test
 * and the buffer.
 */
#include "files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "files/regular_file.h"
#include "platform/file_kind.h"
#include "platform/owned_fd.h"

namespace zaq {

WholeFile readWholeFile(const std::string& path, std::size_t maxBytes, bool followLinks) {
  WholeFile file;
  // Drops what was read so far, so an error never comes with partial bytes.
  auto failed = [&](std::string error) {
    file.bytes.clear();
    file.error = std::move(error);
    return file;
  };
  struct stat info {};
  if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
    return failed(path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    return failed(path + " is not a regular file (" + fileKindName(info.st_mode) + ")");
  // Should the name have become a FIFO since, the open does not wait for a writer.
  const OwnedFd fd(openNow(path, O_RDONLY | (followLinks ? 0 : O_NOFOLLOW)));
  if (fd.get() < 0) return failed(path + ": " + std::strerror(errno));
  // The name may lead elsewhere since the first look, so kind and size are taken anew from what
  // was opened.
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return failed(path + " is not a regular file");
  if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    file.tooLarge = true;
    return file;
  }
  file.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  // A file that grows meanwhile is cut at the size found above; one that shrinks from 100 bytes to
  // 60 ends with got at 60, and the last resize drops the 40 unfilled bytes.
  while (got < file.bytes.size()) {
    const ssize_t n = ::read(fd.get(), file.bytes.data() + got, file.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(path + ": " + std::strerror(errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  file.bytes.resize(got);
  return file;
}

}  // namespace zaq
