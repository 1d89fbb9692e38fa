#include "platform/own_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

namespace zaq {

int aboveHostDescriptors(int fd) {
  if (fd < 0 || fd >= ownDescriptorsFrom) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, ownDescriptorsFrom);
  if (moved < 0) return fd;  // a limit of open files below the number: kept where it is
  ::close(fd);
  return moved;
}

}  // namespace zaq
