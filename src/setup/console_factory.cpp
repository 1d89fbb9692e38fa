// The choice between the curses and the headless local console.
#include "setup/console_factory.h"

#include <unistd.h>

#include "console/curses_console.h"
#include "console/headless_console.h"

namespace zaq {

std::unique_ptr<LocalConsole> makeLocalConsole(bool lineIsStdio) {
  if (!lineIsStdio && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    if (auto console = CursesConsole::start()) return console;
  return std::make_unique<HeadlessConsole>();
}

}  // namespace zaq
