// The whole of a regular file at once, for the programs that read a file so rather than
// line by line (zaqnews: NEWS.DEF, a file: feed, the kept copies and states).
#pragma once

#include <cstddef>
#include <string>

namespace zaq {

// Never throws and never waits on the open: a FIFO, a device or a directory is refused,
// and so is a symbolic link unless `followLinks`. `error` names the file and the reason,
// empty when the bytes were read; `tooLarge` is set, with no error text, when the file
// holds more than `maxBytes`.
struct WholeFile {
  std::string bytes;
  std::string error;
  bool tooLarge = false;
};
WholeFile readWholeFile(const std::string& path, std::size_t maxBytes, bool followLinks);

}  // namespace zaq
