#include "platform/same_file.h"

#include <sys/stat.h>

namespace zaq {

bool sameFile(const struct stat& first, const struct stat& second) {
  if (S_ISCHR(first.st_mode) && S_ISCHR(second.st_mode)) return first.st_rdev == second.st_rdev;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool sameFile(int first, int second) {
  struct stat firstStatus {};
  struct stat secondStatus {};
  if (first < 0 || second < 0 || fstat(first, &firstStatus) != 0 ||
      fstat(second, &secondStatus) != 0)
    return false;
  return sameFile(firstStatus, secondStatus);
}

}  // namespace zaq
