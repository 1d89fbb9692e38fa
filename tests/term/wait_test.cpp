// What the waits sleep on: a line read watches the keyboard and the line; the sysop's
// keyboard line read (the F8 answer) watches the keyboard only, so bytes the caller
// sends meanwhile cannot keep waking it.
#include <gtest/gtest.h>

#include "support/door_fixture.h"
#include "term/input.h"

namespace zaq::test {
namespace {

constexpr int lineFd = 99;

class WatchedLine : public FakeLine {
 public:
  using FakeLine::FakeLine;
  int receiveFd() const override { return lineFd; }
};

class WaitTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    startRemoteCall();
    watched.open("COM1:2400,N,8,1,CS,DS,CD");
    platform.line = &watched;
  }
  WatchedLine watched{clock};
};

TEST_F(WaitTest, TheKeyboardLineReadDoesNotWatchTheLine) {
  console.type("5\r", 2);
  watched.type("x");  // waiting on the line all along
  EXPECT_EQ(readKeyboardLine(), "5");
  EXPECT_GT(clock.pauses, 0);
  EXPECT_EQ(clock.watchedFds.count(lineFd), 0u);
}

TEST_F(WaitTest, ALineReadWatchesTheLine) {
  watched.type("5\r", 2);
  EXPECT_EQ(readLine(), "5");
  EXPECT_EQ(clock.watchedFds.count(lineFd), 1u);
}

// A console that has to be asked now and then (the curses one, for a resized terminal)
// gets every wait woken that often, even one that has nothing else to wake for.
class RefreshedConsole : public FakeConsole {
 public:
  using FakeConsole::FakeConsole;
  int refreshEveryMs() const override { return 1000; }
};

TEST_F(WaitTest, AConsoleThatMustBeAskedWakesEveryWait) {
  RefreshedConsole refreshed{clock};
  platform.console = &refreshed;
  watched.carrierPoll = -1;
  watched.type("5\r", 10);
  EXPECT_EQ(readLine(), "5");
  EXPECT_EQ(clock.pauses, 10);
  refreshed.type("6\r", 10);
  EXPECT_EQ(readKeyboardLine(), "6");
  EXPECT_EQ(clock.pauses, 20);
}

}  // namespace
}  // namespace zaq::test
