// The choice between the curses and the headless local console.
#include "setup/console_factory.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/curses_console.h"
#include "console/headless_console.h"
#include "console/terminal_type.h"
#include "files/call_log.h"
#include "files/sysop_notes.h"

namespace zaq {

namespace {

// Why curses could not take the sysop's terminal.
std::string noSysopScreenText(bool typeKnown) {
  const char* type = std::getenv("TERM");
  std::string why = type == nullptr || *type == '\0' ? std::string("TERM is not set")
                    : typeKnown
                        ? "curses cannot drive this terminal (TERM \"" + std::string(type) + "\")"
                        : "the terminal type \"" + std::string(type) + "\" is unknown";
  return why + ", so the sysop's screen is off for this call";
}

}  // namespace

std::unique_ptr<LocalConsole> makeLocalConsole(bool callerOnStandardIo) {
  if (!callerOnStandardIo && isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
    const bool typeKnown = terminalTypeKnown();
    if (typeKnown)
      if (auto console = CursesConsole::start()) return console;
    // A terminal the door cannot drive: the sysop would see nothing and not know why.
    const std::string why = noSysopScreenText(typeKnown);
    noteSetUpFailure(why);
    logEvent(why);
  }
  return std::make_unique<HeadlessConsole>();
}

}  // namespace zaq
