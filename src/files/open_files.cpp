#include "files/open_files.h"

#include "platform/platform.h"

namespace zaq {

OpenFiles openFiles;

void closeEverything() {
  openFiles.bulletinFile.reset();
  openFiles.dropFile.reset();
  if (lineIsOpen()) platform.line->close();
}

}  // namespace zaq
