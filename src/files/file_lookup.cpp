#include "files/file_lookup.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
  const int listing =
      ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return name;
  std::string match;
  int matches = 0;
  // The entries come a kilobyte at a time into the stack: opendir's buffer would be
  // 32 KiB of heap, whose far end stays in each door's memory once touched.
  alignas(dirent64) char entries[1024];
  ssize_t got;
  while ((got = getdents64(listing, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      at += entry->d_reclen;
      std::string_view candidate = entry->d_name;
      if (candidate != "." && candidate != ".." && sameIgnoringAsciiCase(candidate, wanted)) {
        match = candidate;
        ++matches;
      }
    }
  }
  ::close(listing);
  if (matches != 1) return name;
  return joinPath(directory, match);
}

}  // namespace zaq
