#include "files/file_failure.h"

#include <cerrno>
#include <cstring>

#include "core/failure.h"
#include "files/paths.h"

namespace zaq {

int fileFailureCode(int errnoValue, const std::string& path) {
  if (errnoValue == ENOENT) {
    std::string parent = directoryOf(path);
    if (!parent.empty() && !isDirectory(parent)) return code::PathNotFound;
  }
  return failureCodeForErrno(errnoValue);
}

void throwFileFailure(int errnoValue, const std::string& path) {
  throw DoorFailure(fileFailureCode(errnoValue, path), path + ": " + std::strerror(errnoValue));
}

}  // namespace zaq
