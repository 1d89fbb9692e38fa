#include "files/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

#include "files/paths.h"
#include "text/ascii_case.h"

namespace zaq {

std::string lookUpFile(const std::string& name) {
  struct stat found {};
  if (name.empty() || lstat(name.c_str(), &found) == 0) return name;
  std::string wanted = lastPartOf(name);
  if (wanted.empty()) return name;
  std::string directory = directoryOf(name);
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return name;
  std::string match;
  int matches = 0;
  while (const dirent* entry = readdir(listing)) {
    std::string_view candidate = entry->d_name;
    if (candidate != "." && candidate != ".." && sameIgnoringAsciiCase(candidate, wanted)) {
      match = candidate;
      ++matches;
    }
  }
  closedir(listing);
  if (matches != 1) return name;
  return joinPath(directory, match);
}

}  // namespace zaq
