// Processor time of a door waiting 10 seconds at a prompt: readLine on the real clock,
// with a pseudo-terminal as the caller's line that never sends a key. Prints the wall
// time, the CPU time the process used (getrusage) and the number of pauses.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "platform/headless_console.h"
#include "platform/platform.h"
#include "platform/serial_line.h"
#include "platform/system_clock.h"
#include "setup/door_state.h"
#include "setup/time_of_day.h"
#include "sysop/failure.h"
#include "term/input.h"
#include "term/output.h"

namespace {

constexpr double waitSeconds = 10;

struct WaitOver {};

// The system clock, ending the wait once the measured time is up.
class StoppingClock : public zaq::SystemClock {
 public:
  void pause(const std::vector<int>& fds, int timeoutMs) override {
    zaq::SystemClock::pause(fds, timeoutMs);
    ++pauses;
    if (monotonicSeconds() - start >= waitSeconds) throw WaitOver{};
  }
  double start = 0;
  long pauses = 0;
};

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("pseudo-terminal");
    return 1;
  }
  std::string device = ptsname(master);

  zaq::HeadlessConsole console;
  StoppingClock clock;
  zaq::SerialLine line(device);
  zaq::platform = zaq::Platform{&console, &line, &clock};
  zaq::startClockDays();
  zaq::installOutputChecks();
  zaq::doorConfig.comPort = device;
  zaq::doorConfig.modemStatusPort = 766;
  zaq::doorConfig.modemControlPort = 764;
  zaq::doorConfig.inactivityMinutesText.assign(1, '5');
  zaq::callerRecord.localMode = false;
  zaq::callerRecord.snoop = true;
  line.open(std::string(device).append(":19200,N,8,1,CS,DS,CD"));

  double cpuBefore = cpuSeconds();
  clock.start = clock.monotonicSeconds();
  try {
    zaq::readLine();
    std::puts("readLine returned: a key arrived");
    return 1;
  } catch (const WaitOver&) {
  } catch (const zaq::DoorEnded&) {
    std::puts("the door ended during the wait (carrier?)");
    return 1;
  }
  double wall = clock.monotonicSeconds() - clock.start;
  double cpu = cpuSeconds() - cpuBefore;
  std::printf("waited at a prompt: %.3f s wall, %.6f s CPU (%.4f%% of one core), %ld pauses\n",
              wall, cpu, 100 * cpu / wall, clock.pauses);
  line.close();
  close(master);
  return 0;
}
