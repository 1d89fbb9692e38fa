// Files replaced whole: the new bytes go to a temporary file beside the old one (created
// exclusively, so never through a link), are flushed to the disk and renamed over the
// old name. The two steps may be taken apart, so that what describes the new file (its
// size and time, which the rename keeps) is recorded before the file takes the name. A reader that
// has the old file open goes on reading it whole; the next open finds the new one. The new file
// keeps the old one's mode, and its owner and group where the user may give them.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// Empty when the file has been replaced, else what failed, with the system's error
// ("cannot create a temporary file in /bbs: Permission denied"). A path that is not a
// regular file (a symbolic link, a directory, a device) is not replaced. A file that
// did not exist is created with mode 0666 less the umask.
std::string replaceFile(const std::string& path, std::string_view bytes);

// The first step: the new bytes whole in a temporary file beside `path`, flushed, with
// the mode, owner and group the replaced file will have. No temporary is left when
// `error` is set (the same errors as replaceFile's).
struct Replacement {
  std::string path, temporary;
  std::string error;
};
Replacement writeReplacement(const std::string& path, std::string_view bytes);

// The second step: the temporary takes the name. Empty, or what failed; the temporary
// is removed either way.
std::string finishReplacement(const Replacement& replacement);

// Removes the temporary files that a replacement of `path` cut short (a run ended by a
// signal or a crash) left beside it. Only for a caller that holds the run lock, so that
// no replacement is under way.
void removeLeftoverTemporaries(const std::string& path);

}  // namespace zaq
