// zaqreader [node] [/C[=speed]]: the platform for one call (clock, sysop's console, end
// signals), then the call itself. Every way out unwinds here as DoorEnded; the exit
// status is 0.
#include <csignal>
#include <cstdio>
#include <string>

#include "call/call.h"
#include "core/failure.h"
#include "platform/console_factory.h"
#include "platform/end_signals.h"
#include "platform/open_files.h"
#include "platform/platform.h"
#include "platform/sysop_notes.h"
#include "platform/system_clock.h"
#include "platform/text_file.h"
#include "platform/time_of_day.h"

namespace {

std::string commandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

// The sysop's screen goes to the door's terminal unless the caller is on it: a
// DOOR.DEF whose line is STDIO. Start-up reads DOOR.DEF properly (and reports its
// failures); this look ahead only chooses the front end.
bool lineIsStdio() {
  try {
    auto doorDef = zaq::TextFile::openForReading("DOOR.DEF");
    for (int item = 1; item < 4; ++item) doorDef->readItem();
    return doorDef->readItem() == "STDIO";
  } catch (const zaq::DoorFailure&) {
    return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  zaq::installEndSignalHandlers();
  zaq::SystemClock clock;
  zaq::platform.clock = &clock;
  const bool callerOnStandardIo = lineIsStdio();
  zaq::setCallerOnStandardIo(callerOnStandardIo);
  auto console = zaq::makeLocalConsole(callerOnStandardIo);
  zaq::platform.console = console.get();
  zaq::installCallHooks();
  zaq::startClockDays();
  try {
    zaq::runCall(commandTail(argc, argv));
  } catch (const zaq::DoorEnded&) {
    // a way out has closed the line and the files
  } catch (const std::exception& fault) {
    zaq::closeEverything();
    console.reset();
    std::fprintf(stderr, "zaqreader: %s\n", fault.what());
  }
  return 0;
}
