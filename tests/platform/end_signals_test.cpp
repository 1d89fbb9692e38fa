// The end signals in this process: a sleep that the signal does not interrupt (it is
// handled on another thread, as when it lands just before the sleep) still ends at
// once, and a second signal ends the program at once with the kept terminal restored.
#include "platform/end_signals.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/terminal_restore.h"

namespace zaq {
namespace {

using namespace std::chrono_literals;

TEST(EndSignals, ASignalHandledElsewhereStillEndsTheSleep) {
  installEndSignalHandlers();
  endSignal = 0;
  sigset_t hangUp, previous;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  // This thread cannot take SIGHUP, so its poll is never cut short by EINTR: only
  // the handler's wake-up on the other thread can end it.
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &hangUp, &previous), 0);
  std::thread bbs([&hangUp] {
    pthread_sigmask(SIG_UNBLOCK, &hangUp, nullptr);  // a new thread starts with its creator's mask
    std::this_thread::sleep_for(100ms);
    kill(getpid(), SIGHUP);
  });
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  pollfd quiet{pipeEnds[0], POLLIN, 0};
  auto started = std::chrono::steady_clock::now();
  int ready = sleepUnlessEnded(&quiet, 1, 20'000);
  auto slept = std::chrono::steady_clock::now() - started;
  bbs.join();
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  EXPECT_EQ(ready, 0);
  EXPECT_EQ(endSignal, 1);
  EXPECT_LT(slept, 10s);  // the full sleep is 20 s
  // Once the signal has come, no sleep begins at all.
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(sleepUnlessEnded(&quiet, 1, 20'000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  endSignal = 0;
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

TEST(EndSignals, TheSecondEndsTheProgramAtOnceWithTheTerminalRestored) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios found{};
  ASSERT_EQ(tcgetattr(slave, &found), 0);
  ASSERT_TRUE(found.c_lflag & ECHO);
  pid_t door = fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    installEndSignalHandlers();
    keepForRestore(slave, found);
    termios raw = found;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    raise(SIGHUP);
    if (!endSignal) _exit(2);  // the first one only sets the flag
    raise(SIGTERM);
    _exit(3);  // not reached: the second one ends the program inside its handler
  }
  int status = 0;
  ASSERT_EQ(waitpid(door, &status, 0), door);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  close(master);
  close(slave);
}

}  // namespace
}  // namespace zaq
