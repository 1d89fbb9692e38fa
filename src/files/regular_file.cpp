/*
 * Opens by name first and then judges the open descriptor, so the kind checked is that of the file
 * actually held, even if the name is replaced meanwhile. openRegularFile runs openNow, then
 * throwOpenFailure on an error or keepIfRegular on success. closeWrittenFile ends the life of a
 * written file.
 */
#include "files/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/failure.h"
#include "files/file_failure.h"
#include "platform/file_kind.h"
#include "platform/own_descriptors.h"

namespace zaq {

namespace {

// What a file that is not a regular one is, for its failure's text.
std::string notRegularText(const std::string& path, const struct stat& info) {
  return path + ": " + fileKindName(info.st_mode) + ", not a regular file";
}

}  // namespace

int openNow(const std::string& path, int flags) {
  int fd;
  // The mode 0666 counts only when the open creates the file, less the umask.
  do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return aboveHostDescriptors(fd);
}

OwnedFd keepIfRegular(OwnedFd fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    throw DoorFailure(code::PathFileAccessError, notRegularText(path, info));
  return fd;
}

void throwOpenFailure(int errnoValue, const std::string& path) {
  struct stat info {};
  // ENXIO can also come from a device, so the path is looked at again before it is called a FIFO.
  if (errnoValue == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
    throw DoorFailure(code::PathFileAccessError, notRegularText(path, info));
  throwFileFailure(errnoValue, path);
}

OwnedFd openRegularFile(const std::string& path, int flags) {
  OwnedFd fd(openNow(path, flags));
  if (fd.get() < 0) {
    // O_NOFOLLOW refuses a symbolic link with ELOOP.
    if (errno == ELOOP && (flags & O_NOFOLLOW))
      throw DoorFailure(fileFailureCode(ELOOP, path),
                        path + ": a symbolic link, not written through");
    throwOpenFailure(errno, path);
  }
  return keepIfRegular(std::move(fd), path);
}

void closeWrittenFile(OwnedFd fd, const std::string& path) {
  // Released first, so that the OwnedFd does not close the number a second time; after EINTR Linux
  // has already freed it, hence no retry.
  if (::close(fd.release()) != 0 && errno != EINTR) throwFileFailure(errno, path);
}

}  // namespace zaq
