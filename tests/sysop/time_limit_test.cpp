// The caller's time limit: its start, the check after every output, the
// minutes-remaining warning, and deadlines that run past midnight.
#include "sysop/time_limit.h"

#include <utility>

#include "core/door_state.h"
#include "files/call_log.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "support/door_fixture.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq::test {
namespace {

class TimeLimitTest : public DoorTest {
 protected:
  int count(const std::string& text) {
    int found = 0;
    for (std::size_t at = line.sent.find(text); at != std::string::npos;
         at = line.sent.find(text, at + 1))
      ++found;
    return found;
  }
};

TEST_F(TimeLimitTest, StartSetsTheDeadlineAndTheColourSwitch) {
  startRemoteCall(true, false);
  doorConfig.doorMinutes = 1.5f;
  for (int graphicsMode : {0, 1, 2, 3}) {
    callerRecord.graphicsMode = graphicsMode;
    startTimeLimit();
    EXPECT_EQ(terminalState.ansiColour, graphicsMode == 2) << graphicsMode;
  }
  EXPECT_TRUE(timeLimit.started);
  EXPECT_DOUBLE_EQ(timeLimit.deadline, 12 * 3600 + 90);
  EXPECT_TRUE(timeLimit.warningArmed);
}

TEST_F(TimeLimitTest, OutputsEndTheCallOnceTheDeadlineHasPassed) {
  struct Case {
    float minutes;
    double secondsBeforeFirstOutput;
    bool firstEnds;
  };
  const Case cases[] = {
      {0, 0.5, false},                 // the same second as the start
      {0, 1, true},    {-1, 0, true},  // a deadline in the past
      {1, 60, false},                  // the deadline's own second is the caller's
      {1, 61, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.minutes << " min, output after " << c.secondsBeforeFirstOutput);
    freshRemoteCall(true, false);
    doorConfig.doorMinutes = c.minutes;
    timeLimit.warnMinutes = -100;  // keeps the warning out of these bytes
    startTimeLimit();
    clock.advance(c.secondsBeforeFirstOutput);
    bool ended = endsDoor([] { printLine("Hi"); });
    EXPECT_EQ(ended, c.firstEnds);
    if (!ended) {
      clock.advance(1);
      EXPECT_TRUE(endsDoor([] { printLine("Hi"); }));
    }
    EXPECT_EQ(line.sent.substr(line.sent.size() - 26), "Hi\r\nTIME LIMIT EXCEEDED!\r\n");
    EXPECT_EQ(count("TIME LIMIT EXCEEDED!"), 1);
    EXPECT_EQ(line.closes > 0, true);
    EXPECT_TRUE(line.registerWrites.empty());
    const std::string minutes = c.minutes == 1   ? "1 minute"
                                : c.minutes == 0 ? "0 minutes"
                                                 : "-1 minutes";
    const std::string logged = readLines(callLogName).back();
    EXPECT_EQ(logged.substr(logged.find("call end: ")), "call end: time limit of " + minutes);
  }
}

TEST_F(TimeLimitTest, NothingBeforeTheFirstStart) {
  startRemoteCall(true, false);
  doorConfig.doorMinutes = -5;
  EXPECT_FALSE(endsDoor([] { printLine("Hi"); }));
}

TEST_F(TimeLimitTest, ACallerWaitingAtAPromptIsEndedByTheNextOutput) {
  startRemoteCall(true, false);
  doorConfig.doorMinutes = 1;
  timeLimit.warnMinutes = -100;
  startTimeLimit();
  line.type("x", 200);
  line.type("\r", 210);
  EXPECT_TRUE(endsDoor([] { readLine(); }));
  EXPECT_EQ(line.sent, "x\r\nTIME LIMIT EXCEEDED!\r\n");
}

TEST_F(TimeLimitTest, TheMessageGoesOutInColourAndLocally) {
  startRemoteCall(true, true);
  doorConfig.doorMinutes = 0;
  timeLimit.warnMinutes = -100;
  callerRecord.graphicsMode = 2;
  startTimeLimit();
  clock.advance(1);
  terminalState.textStyle = {7, 0, 1, 0};
  EXPECT_TRUE(endsDoor([] { printText("a"); }));
  EXPECT_EQ(line.writes.back(), "\x1b[37;40;1mTIME LIMIT EXCEEDED!\r\x1b[0m\n");
  EXPECT_EQ(console.model.rowText(1).substr(0, 21), "aTIME LIMIT EXCEEDED!");
}

TEST_F(TimeLimitTest, TheMessageStillHasItsCarrierCheck) {
  startRemoteCall(true, false);
  doorConfig.doorMinutes = 0;
  startTimeLimit();
  clock.advance(1);
  line.beforeSend = [this](std::string_view bytes) {
    if (bytes.find("TIME LIMIT") != std::string_view::npos) line.dropCarrier();
  };
  EXPECT_TRUE(endsDoor([] { printLine("a"); }));
  EXPECT_EQ(console.written, "a\nTIME LIMIT EXCEEDED!\n(**CARRIER DROPPED**)\n");
}

TEST_F(TimeLimitTest, LocalModeIsTimedToo) {
  startLocalCall(false);
  doorConfig.doorMinutes = 0;
  startTimeLimit();
  clock.advance(5);
  EXPECT_TRUE(endsDoor([] { printLine("Hi"); }));
  EXPECT_EQ(console.model.rowText(2).substr(0, 20), "TIME LIMIT EXCEEDED!");
  EXPECT_TRUE(line.sent.empty());
}

TEST_F(TimeLimitTest, WarningOnceAboutThreeMinutesBeforeTheEnd) {
  startRemoteCall(true, false);
  doorConfig.doorMinutes = 10;
  timeLimit.warnMinutes = 5;
  startTimeLimit();
  std::vector<double> warnedAt;
  for (int second = 0; second <= 600; second += 20) {
    std::size_t before = line.writes.size();
    printLine(".");
    for (std::size_t i = before; i < line.writes.size(); ++i)
      if (line.writes[i] == "\x07\r") warnedAt.push_back(second);
    clock.advance(20);
  }
  // The first output after 7 minutes, with 2 minutes and 40 seconds left.
  EXPECT_EQ(warnedAt, std::vector<double>{440});
  EXPECT_EQ(count("** YOU HAVE 2 MINUTES REMAINING!! **\r\n"), 1);
  EXPECT_EQ(count("\x07\r** YOU HAVE"), 1);
  EXPECT_DOUBLE_EQ(timeLimit.warnMinutes, 2);
  EXPECT_FALSE(timeLimit.warningArmed);
}

TEST_F(TimeLimitTest, RearmedWarningComesAgainForTheNewDeadline) {
  startRemoteCall(true, false);
  doorConfig.doorMinutes = 2;
  timeLimit.warnMinutes = 5;
  startTimeLimit();
  printLine(".");
  EXPECT_EQ(count("** YOU HAVE 2 MINUTES REMAINING!! **"), 1);
  // The sysop's F8 answer: a new deadline, the counter back at 5, the warning armed.
  timeLimit.deadline = doorTime() + 2.5 * 60;
  timeLimit.warnMinutes = 5;
  armTimeWarning();
  printLine(".");
  EXPECT_EQ(count("** YOU HAVE 2 MINUTES REMAINING!! **"), 2);
  printLine(".");
  EXPECT_EQ(count("REMAINING"), 2);
}

// On a clock that tells its ticks, the time checks pass again without running while
// the tick stays; a change to the time limit (the sysop's F8) is seen at the next output
// all the same, and so is the deadline once the clock has ticked past it.
TEST_F(TimeLimitTest, WithinOneTickOnlyAChangedLimitIsCheckedAgain) {
  struct TickingClock : FakeClock {
    std::int64_t tick() override { return ticks; }
    std::int64_t ticks = 1;
  } ticking;
  ticking.setTime(12, 0, 0);
  Clock* saved = std::exchange(platform.clock, &ticking);
  startRemoteCall(true, false);
  startClockDays();
  doorConfig.doorMinutes = 30;
  startTimeLimit();
  printLine(".");
  EXPECT_EQ(count("REMAINING"), 0);
  setSecondsLeft(2 * 60);  // as F8 sets it, in the same tick
  armTimeWarning();
  printLine(".");
  EXPECT_EQ(count("** YOU HAVE 2 MINUTES REMAINING!! **"), 1);
  ticking.advance(3 * 60);
  ticking.ticks = 2;
  EXPECT_TRUE(endsDoor([] { printLine("."); }));
  EXPECT_EQ(count("TIME LIMIT EXCEEDED!"), 1);
  platform.clock = saved;
}

TEST_F(TimeLimitTest, LocalWarningHasNoBell) {
  startLocalCall(false);
  doorConfig.doorMinutes = 1;
  timeLimit.warnMinutes = 5;
  startTimeLimit();
  printLine(".");
  EXPECT_EQ(console.model.rowText(2).substr(0, 36), "** YOU HAVE 1 MINUTES REMAINING!! **");
  EXPECT_TRUE(line.writes.empty());
}

TEST_F(TimeLimitTest, DeadlinePastMidnightStillEndsTheCall) {
  clock.setTime(23, 50, 0);
  startClockDays();
  startRemoteCall(true, false);
  doorConfig.doorMinutes = 30;
  timeLimit.warnMinutes = -100;
  startTimeLimit();
  clock.advance(30 * 60);  // 00:20:00, the deadline's own second
  EXPECT_FALSE(endsDoor([] { printLine("Hi"); }));
  clock.advance(1);
  EXPECT_TRUE(endsDoor([] { printLine("Hi"); }));
  EXPECT_EQ(count("TIME LIMIT EXCEEDED!"), 1);
}

TEST_F(TimeLimitTest, AClockSetBackDoesNotEndTheCall) {
  startRemoteCall(true, false);
  doorConfig.doorMinutes = 30;
  timeLimit.warnMinutes = -100;
  startTimeLimit();
  clock.advance(10 * 60);
  clock.setWallClockOnly(9, 0, 0);
  EXPECT_FALSE(endsDoor([] { printLine("Hi"); }));
  clock.setWallClockOnly(12, 30, 0);
  EXPECT_FALSE(endsDoor([] { printLine("Hi"); }));
  clock.advance(1);
  EXPECT_TRUE(endsDoor([] { printLine("Hi"); }));
}

}  // namespace
}  // namespace zaq::test
