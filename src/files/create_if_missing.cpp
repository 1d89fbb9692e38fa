#include "files/create_if_missing.h"

#include <fcntl.h>

#include <cerrno>

#include "files/file_failure.h"
#include "files/file_lookup.h"
#include "files/regular_file.h"

namespace zaq {

void createIfMissing(const std::string& name) {
  std::string path = lookUpFile(name);
  for (bool lookedAgain = false;; lookedAgain = true) {
    // An existing file, or one a link names, is opened as an append would open it.
    OwnedFd existing(openNow(path, O_WRONLY));
    if (existing.get() >= 0)
      return closeWrittenFile(keepIfRegular(std::move(existing), path), path);
    if (errno != ENOENT || lookedAgain) throwOpenFailure(errno, path);
    // A missing one is created here and never through a link: O_EXCL follows none.
    OwnedFd created(openNow(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW));
    if (created.get() >= 0) return closeWrittenFile(std::move(created), path);
    if (errno != EEXIST) throwFileFailure(errno, path);
    // Another node has just created it, or the name is a link to nothing (the second
    // look then fails as a missing file).
  }
}

}  // namespace zaq
