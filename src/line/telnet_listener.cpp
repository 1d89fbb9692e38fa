#include "line/telnet_listener.h"

#include <netdb.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

#include "core/failure.h"

namespace zaq {

OwnedFd listenOn(const LineName& address) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string where = address.host + " port " + address.port;
  if (int error = getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found);
      error != 0)
    throw DoorFailure(code::LineNotOpened,
                      "cannot listen on " + where + ": " + gai_strerror(error));
  OwnedFd listening;
  int listenError = 0;
  for (addrinfo* candidate = found; candidate && listening.get() < 0;
       candidate = candidate->ai_next) {
    OwnedFd fd{socket(candidate->ai_family, candidate->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                      candidate->ai_protocol)};
    if (fd.get() < 0) {
      listenError = errno;
      continue;
    }
    // Without it a door started again soon after a call may find the port still held
    // by the last connection; bind then fails, which is reported as for any port.
    int on = 1;
    setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd.get(), candidate->ai_addr, candidate->ai_addrlen) != 0 ||
        listen(fd.get(), 1) != 0) {
      listenError = errno;
      continue;
    }
    listening.reset(fd.release());
  }
  freeaddrinfo(found);
  if (listening.get() < 0)
    throw DoorFailure(code::LineNotOpened,
                      "cannot listen on " + where + ": " + std::strerror(listenError));
  return listening;
}

int acceptConnection(int listening) {
  return accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

std::string listenProblem(const LineName& address) {
  if (address.port.empty()) return "\"" + address.text + "\" needs a port from 1 to 65535";
  try {
    OwnedFd listening = listenOn(address);
  } catch (const DoorFailure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace zaq
