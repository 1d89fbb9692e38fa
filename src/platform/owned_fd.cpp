#include "platform/owned_fd.h"

#include <unistd.h>

namespace zaq {

OwnedFd::~OwnedFd() { reset(); }

void OwnedFd::reset(int fd) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
}

}  // namespace zaq
