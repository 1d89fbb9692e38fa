#include "platform/platform.h"

#include <vector>

namespace zaq {

Platform platform;

namespace {

// fd: the one descriptor watched besides the keyboard, or -1.
void pauseOn(int fd, int timeoutMs) {
  static std::vector<int> fds;  // kept, so that a wait allocates nothing
  fds.clear();
  if (platform.console && platform.console->keyboardFd() >= 0)
    fds.push_back(platform.console->keyboardFd());
  if (fd >= 0) fds.push_back(fd);
  if (platform.console) {
    platform.console->refresh();
    int refreshMs = platform.console->refreshEveryMs();
    if (refreshMs >= 0 && refreshMs < timeoutMs) timeoutMs = refreshMs;
  }
  platform.clock->pause(fds, timeoutMs);
}

}  // namespace

void waitForInput(int timeoutMs) {
  if (!lineIsOpen()) return pauseOn(-1, timeoutMs);
  pauseOn(platform.line->receiveFd(), timeoutMs);
  platform.line->receiveFdWoke();
}

void waitForKeyboard(int timeoutMs) { pauseOn(-1, timeoutMs); }

void waitForDescriptor(int fd, int timeoutMs) { pauseOn(fd, timeoutMs); }

}  // namespace zaq
