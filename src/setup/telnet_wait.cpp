#include "setup/telnet_wait.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "files/open_files.h"
#include "line/telnet_listener.h"
#include "platform/end_signals.h"
#include "platform/owned_fd.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"

namespace zaq {

namespace {

// How long a client that has connected may take to answer the door's two offers
// before it counts as the caller anyway (a raw client never answers).
constexpr double negotiationGraceSeconds = 1.0;

// how: the call log's end of the call.
[[noreturn]] void endDoorWhileWaiting(const std::string& how) {
  logCallEnd(how);
  closeEverything();
  throw DoorEnded{};
}

// The wait for a caller ends as a wait for a line ends, with the same message.
[[noreturn]] void noCallerCame() {
  if (platform.console) {
    platform.console->write(inactivityLogOffText());
    platform.console->newLine();
  }
  endDoorWhileWaiting("no caller came in " + doorConfig.inactivityMinutesText +
                      " minutes of waiting");
}

// One pass of a wait: the hot keys, the end signal and the time-out, then a sleep
// until the descriptor or a key is ready, the next second of the time of day, or
// mostMs. The time-out is judged after the hot keys, by the second the sleep ends in.
void pause(int fd, double giveUpAt, int mostMs = 1000) {
  runHotKeys();
  if (endSignal)
    endDoorWhileWaiting("hang-up signal " + endSignalName(endSignal) +
                        " while waiting for a caller");
  if (doorTime() > giveUpAt) noCallerCame();
  waitForDescriptor(fd, std::min(mostMs, platform.clock->millisecondsToNextSecond()));
}

// The next connection; ends the door on an end signal or the time-out.
int acceptCaller(int listening, double giveUpAt) {
  for (;;) {
    int connection = acceptConnection(listening);
    if (connection >= 0) return connection;
    pause(listening, giveUpAt);
  }
}

// Until the caller's client has answered both offers or typed a key (true), the
// grace has passed with the connection still open (true), or the connection has
// closed (false). A client that never answers has the grace to the millisecond.
bool callerStays(TelnetLine& line, double giveUpAt) {
  const double graceEnds = platform.clock->monotonicSeconds() + negotiationGraceSeconds;
  for (;;) {
    const TelnetLine::Arrival arrival = line.arrival();
    if (arrival == TelnetLine::Arrival::Gone) return false;
    const double graceLeft = graceEnds - platform.clock->monotonicSeconds();
    if (arrival == TelnetLine::Arrival::Answered || graceLeft <= 0) return true;
    pause(line.receiveFd(), giveUpAt, static_cast<int>(std::ceil(graceLeft * 1000)));
  }
}

}  // namespace

void waitForTelnetCaller(const LineName& address, TelnetLine& line) {
  if (address.port.empty())
    throw DoorFailure(code::LineNotOpened, "cannot open line \"" + address.text +
                                               "\": TELNET: needs a port from 1 to 65535");
  waitForTelnetCaller(address, listenOn(address).release(), line);
}

void waitForTelnetCaller(const LineName& address, int listening, TelnetLine& line) {
  const OwnedFd listener{listening};
  if (platform.console) {
    platform.console->write("Waiting for a caller on " + address.host + " port " + address.port +
                            " (Ctrl-C ends the door)");
    platform.console->newLine();
  }
  const double giveUpAt = doorTime() + leadingNumber(doorConfig.inactivityMinutesText) * 60;
  for (;;) {
    line.startSession(acceptCaller(listener.get(), giveUpAt));
    if (callerStays(line, giveUpAt)) return;
    line.close();
  }
}

}  // namespace zaq
