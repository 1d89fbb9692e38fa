#include "platform/owned_fd.h"

#include <unistd.h>

namespace zaq {

OwnedFd::~OwnedFd() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace zaq
