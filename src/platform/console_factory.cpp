// The choice between the curses and the headless local console.
#include "platform/console_factory.h"

#include <unistd.h>

#include "platform/curses_console.h"
#include "platform/headless_console.h"

namespace zaq {

std::unique_ptr<LocalConsole> makeLocalConsole(bool lineIsStdio) {
  if (!lineIsStdio && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))
    if (auto console = CursesConsole::start()) return console;
  return std::make_unique<HeadlessConsole>();
}

}  // namespace zaq
