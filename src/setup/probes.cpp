// The set-up check's looks at the line and the files. Access is judged with the
// effective user, as the door runs; a device is opened without becoming the
// controlling terminal and without waiting for carrier.
#include "setup/probes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/line_name.h"
#include "files/paths.h"
#include "line/telnet_listener.h"
#include "line/terminal_device.h"
#include "platform/owned_fd.h"

namespace zaq {

std::string lineProblem(const LineName& name) {
  const std::string& comPort = name.text;
  // A telnet line name whose port is out of range is still a telnet line name.
  if (name.is(LineKind::Telnet)) return listenProblem(name);
  if (!name.known())
    return "\"" + comPort +
           "\" is not a line name the door knows: COM0, COM1 to COM4, a device path, STDIO, "
           "SOCKET:N, DOOR32, TELNET:port or TELNET:address:port";
  const std::string& device = name.device;
  if (device.empty()) return "";  // COM0, STDIO
  const OwnedFd fd{::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)};
  if (fd.get() < 0)
    return "cannot open " + device + " for reading and writing: " + std::strerror(errno);
  const std::string kind = notATerminal(fd.get());
  if (!kind.empty()) return device + " " + kind + ", so the door does not use it as a line";
  return "";
}

std::string appendProblem(const std::string& path) {
  struct stat file {};
  if (lstat(path.c_str(), &file) == 0) {
    if (!S_ISREG(file.st_mode))
      return path + " is not a regular file (a link, a directory or a device)";
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
      return "cannot write " + path + ": " + std::strerror(errno);
    return "";
  }
  if (errno != ENOENT) return "cannot look at " + path + ": " + std::strerror(errno);
  std::string directory = directoryOf(path);
  if (directory.empty()) directory = ".";
  if (faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "cannot create " + path + " in " + directory + ": " + std::strerror(errno);
  return "";
}

bool isNotAFile(const std::string& path) {
  struct stat file {};
  return lstat(path.c_str(), &file) == 0 && !S_ISREG(file.st_mode);
}

std::string readProblem(const std::string& path) {
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) return path + ": " + std::strerror(errno);
  if (!S_ISREG(file.st_mode)) return path + " is not a regular file";
  const OwnedFd fd{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (fd.get() < 0) return "cannot read " + path + ": " + std::strerror(errno);
  return "";
}

bool pathExists(const std::string& path) {
  struct stat file {};
  return lstat(path.c_str(), &file) == 0 || errno != ENOENT;
}

std::string appendOpenProblem(const std::string& path) {
  const OwnedFd fd{::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (fd.get() < 0) return "cannot open " + path + " for appending: " + std::strerror(errno);
  return "";
}

WideLines findWideLines(const std::string& path, std::size_t columns) {
  WideLines found;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return found;
  constexpr long longestScan = 64L << 20;
  long lineNumber = 1, scanned = 0;
  std::size_t width = 0;  // of the line so far, a CR before its LF not counted
  bool carriageReturn = false;
  auto lineEnds = [&] {
    if (width > columns) {
      if (found.count++ == 0) found.firstLine = lineNumber;
    }
    ++lineNumber;
    width = 0;
    carriageReturn = false;
  };
  char buffer[65536];
  while (scanned < longestScan) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    if (got == 0) break;
    scanned += static_cast<long>(got);
    for (std::size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        lineEnds();
        continue;
      }
      if (carriageReturn) ++width;
      carriageReturn = buffer[i] == '\r';
      if (!carriageReturn) ++width;
    }
  }
  if (width > 0) lineEnds();
  return found;
}

}  // namespace zaq
