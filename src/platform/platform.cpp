#include "platform/platform.h"

namespace zaq {

Platform platform;

namespace {
std::unique_ptr<RemoteLink> ownedLine;
}

void connectRemoteLink(const std::string& comPort) {
  ownedLine = makeRemoteLink(comPort);
  platform.line = ownedLine.get();
}

void runPollingPoint() {
  if (platform.pollingPoint) platform.pollingPoint();
}

bool lineIsOpen() { return platform.line && platform.line->isOpen(); }

namespace {

void pauseOn(bool watchLine, int timeoutMs) {
  std::vector<int> fds;
  if (platform.console && platform.console->keyboardFd() >= 0)
    fds.push_back(platform.console->keyboardFd());
  if (watchLine && lineIsOpen() && platform.line->receiveFd() >= 0)
    fds.push_back(platform.line->receiveFd());
  if (platform.console) {
    platform.console->refresh();
    int refreshMs = platform.console->refreshEveryMs();
    if (refreshMs >= 0 && refreshMs < timeoutMs) timeoutMs = refreshMs;
  }
  platform.clock->pause(fds, timeoutMs);
}

}  // namespace

void waitForInput(int timeoutMs) { pauseOn(true, timeoutMs); }

void waitForKeyboard(int timeoutMs) { pauseOn(false, timeoutMs); }

}  // namespace zaq
