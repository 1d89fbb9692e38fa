// zaqreader [options] [node] [/C[=speed]]: the options, then the platform for one call
// (clock, sysop's console, end signals), then the call itself. Every way out unwinds
// here as DoorEnded; the exit status is 0. Only a wrong option, found before anything
// of a call has run, exits with 2.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "call/call.h"
#include "core/failure.h"
#include "files/call_log.h"
#include "files/open_files.h"
#include "files/sysop_notes.h"
#include "platform/end_signals.h"
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "platform/time_of_day.h"
#include "setup/console_factory.h"
#include "setup/line_choice.h"
#include "setup/start_up.h"
#include "text/control_characters.h"

int main(int argc, char** argv) {
  zaq::CommandLine commandLine;
  if (std::optional<int> status =
          zaq::takeCommandLine({argv + std::min(argc, 1), argv + argc}, commandLine))
    return *status;
  std::signal(SIGPIPE, SIG_IGN);
  zaq::installEndSignalHandlers();
  zaq::SystemClock clock;
  zaq::platform.clock = &clock;
  const bool callerOnStandardIo = zaq::callerOnStandardIo(commandLine);
  zaq::setCallerOnStandardIo(callerOnStandardIo);
  auto console = zaq::makeLocalConsole(callerOnStandardIo);
  zaq::platform.console = console.get();
  zaq::platform.connectLine = zaq::connectRemoteLink;
  zaq::installCallHooks();
  zaq::startClockDays();
  try {
    zaq::runCall(commandLine);
  } catch (const zaq::DoorEnded&) {
    // a way out has closed the line and the files
  } catch (const std::exception& fault) {
    zaq::logCallEnd(std::string("fault: ") + fault.what());
    zaq::closeEverything();
    console.reset();
    std::fprintf(stderr, "zaqreader: %s\n", zaq::controlsAsQuestionMarks(fault.what()).c_str());
  }
  return 0;
}
