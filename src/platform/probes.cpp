// The set-up check's looks at the line and the files. Access is judged with the
// effective user, as the door runs; a device is opened without becoming the
// controlling terminal and without waiting for carrier.
#include "platform/probes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/paths.h"
#include "platform/remote_link.h"
#include "platform/telnet_line.h"
#include "platform/terminal_device.h"

namespace zaq {

std::string lineProblem(const std::string& comPort) {
  // A telnet line name whose port is out of range is still a telnet line name.
  if (comPort.compare(0, 7, "TELNET:") == 0) return telnetListenProblem(comPort);
  if (!isKnownLineName(comPort))
    return "\"" + comPort + "\" is not a line name the door knows: COM0, COM1 to COM4, a device path, STDIO, "
           "TELNET:port or TELNET:address:port";
  std::string device = serialDevicePath(comPort);
  if (device.empty()) return "";  // COM0, STDIO
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot open " + device + " for reading and writing: " + std::strerror(errno);
  std::string kind = notATerminal(fd);
  ::close(fd);
  if (!kind.empty()) return device + " " + kind + ", so the door does not use it as a line";
  return "";
}

std::string appendProblem(const std::string& path) {
  struct stat file {};
  if (lstat(path.c_str(), &file) == 0) {
    if (!S_ISREG(file.st_mode)) return path + " is not a regular file (a link, a directory or a device)";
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
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "cannot read " + path + ": " + std::strerror(errno);
  ::close(fd);
  return "";
}

}  // namespace zaq
