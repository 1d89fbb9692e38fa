// The files a call keeps open between steps, and closing everything on the way out.
// Set-up reads the drop file through openFiles.dropFile until it is done with it; the
// reader keeps the bulletin being shown in openFiles.bulletinFile.
#pragma once

#include <memory>

#include "files/text_file.h"

namespace zaq {

struct OpenFiles {
  std::unique_ptr<TextFile> dropFile;      // open from its reader until set-up ends
  std::unique_ptr<TextFile> bulletinFile;  // open while a bulletin is shown
};

extern OpenFiles openFiles;

// Closes the bulletin file, the drop file and the line.
void closeEverything();

}  // namespace zaq
