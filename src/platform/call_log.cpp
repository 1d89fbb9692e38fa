// The call log's lines and their append. The file is opened for each line with
// O_APPEND and written in one write(), so lines of several doors land whole; it is
// never followed through a link or waited on (a FIFO), and only a regular file is
// written.
#include "platform/call_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/platform.h"

namespace zaq {

CallLog callLog;

namespace {

std::string timestamp() {
  if (!platform.clock) return "0000-00-00T00:00:00";
  WallTime t = platform.clock->now();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year % 10000, t.month % 100,
                t.day % 100, t.hour % 100, t.minute % 100, t.second % 100);
  return text;
}

void appendLine(const std::string& line) {
  int fd;
  do fd = ::open(callLogName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  struct stat file {};
  if (fstat(fd, &file) == 0 && S_ISREG(file.st_mode)) {
    ssize_t written;
    do written = ::write(fd, line.data(), line.size());
    while (written < 0 && errno == EINTR);
  }
  ::close(fd);
}

}  // namespace

void setCallLogNode(long node) { callLog.node = node > 0 ? std::to_string(node) : "-"; }

void logEvent(std::string_view event) {
  std::string line = timestamp() + " node " + callLog.node + " ";
  for (char c : event) {
    auto byte = static_cast<unsigned char>(c);
    line += (byte < 32 || byte == 127) ? '?' : c;
  }
  line += '\n';
  appendLine(line);
}

void logCallEnd(std::string_view how) {
  if (callLog.endLogged) return;
  callLog.endLogged = true;
  logEvent("call end: " + std::string(how));
}

}  // namespace zaq
