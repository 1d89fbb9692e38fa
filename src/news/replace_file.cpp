// The temporary file is "." + the name + six random letters, made by mkostemp (O_EXCL),
// in the same directory so that the rename stays on one file system. The directory is
// flushed after the rename, so a crash leaves the old file or the new one, never none.
#include "news/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/paths.h"
#include "platform/file_kind.h"
#include "platform/owned_fd.h"

namespace zaq {

namespace {

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

std::string temporaryPrefix(const std::string& path) { return "." + lastPartOf(path) + "."; }

mode_t defaultMode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void flushDirectory(const std::string& directory) {
  OwnedFd fd(open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) fsync(fd.get());
}

}  // namespace

Replacement writeReplacement(const std::string& path, std::string_view bytes) {
  Replacement replacement{path, "", ""};
  std::string& error = replacement.error;
  struct stat old {};
  bool existed = lstat(path.c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) {
    error =
        path + " is not a regular file (" + fileKindName(old.st_mode) + "), so it is not replaced";
    return replacement;
  }
  if (!existed && errno != ENOENT) {
    error = systemError(path);
    return replacement;
  }
  std::string directory = directoryOf(path);
  std::string temporary = joinPath(directory, temporaryPrefix(path) + "XXXXXX");
  OwnedFd fd(mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    error =
        systemError("cannot create a temporary file in " + (directory.empty() ? "." : directory));
    return replacement;
  }
  // The owner where the user may give it (root), else the group where the user is in it;
  // the mode alone decides whether the door can read and append to the file. Set-ID and
  // sticky bits are never copied: a bulletin is no program.
  if (existed && fchown(fd.get(), old.st_uid, old.st_gid) != 0 &&
      fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) != 0)
    errno = 0;
  if (fchmod(fd.get(), existed ? old.st_mode & 0777 : defaultMode()) != 0)
    error = systemError("cannot set the mode of " + temporary);
  if (error.empty() && !writeAll(fd.get(), bytes)) error = systemError("cannot write " + temporary);
  if (error.empty() && fsync(fd.get()) != 0) error = systemError("cannot flush " + temporary);
  // Closed here, not at the end of the scope: a write the file system defers fails here.
  if (close(fd.release()) != 0 && error.empty()) error = systemError("cannot write " + temporary);
  if (error.empty())
    replacement.temporary = std::move(temporary);
  else
    unlink(temporary.c_str());
  return replacement;
}

std::string finishReplacement(const Replacement& replacement) {
  const std::string& temporary = replacement.temporary;
  const std::string& path = replacement.path;
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    std::string error = systemError("cannot rename " + temporary + " to " + path);
    unlink(temporary.c_str());
    return error;
  }
  flushDirectory(directoryOf(path));
  return "";
}

std::string replaceFile(const std::string& path, std::string_view bytes) {
  Replacement replacement = writeReplacement(path, bytes);
  return replacement.error.empty() ? finishReplacement(replacement) : replacement.error;
}

void removeLeftoverTemporaries(const std::string& path) {
  std::string directory = directoryOf(path);
  std::string prefix = temporaryPrefix(path);
  DIR* entries = opendir(directory.empty() ? "." : directory.c_str());
  if (!entries) return;
  while (dirent* entry = readdir(entries)) {
    std::string_view name = entry->d_name;
    if (name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix)
      unlinkat(dirfd(entries), entry->d_name, 0);
  }
  closedir(entries);
}

}  // namespace zaq
