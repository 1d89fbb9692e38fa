// Completing set-up: name split, sysop and local-mode decisions, the speed lock, the
// line opened with the caller's format, and the status line at the start of a call.
#include "call/call.h"
#include "setup/finish_setup.h"

#include <gtest/gtest.h>

#include "core/door_state.h"
#include "core/failure.h"
#include "support/door_fixture.h"
#include "term/terminal_state.h"

namespace zaq {
namespace {

using test::DoorTest;

TEST(SplitCallerName, FirstBlankThenDoubleBlank) {
  struct Case {
    std::string name, first, last;
  } cases[] = {
      {"JOHN SMITH   ", "JOHN", "SMITH"},
      {"JOHN VAN DYKE   ", "JOHN", "VAN DYKE"},
      {"   ", "", ""},
      {" ", "", ""},
      {"MARY ANN SMITH", "MARY", "ANN SMITH"},
      {"SUE LEE                        ", "SUE", "LEE"},
  };
  for (const auto& c : cases) {
    callerRecord.callerName = c.name;
    splitCallerName();
    EXPECT_EQ(callerRecord.firstName, c.first) << c.name;
    EXPECT_EQ(callerRecord.lastName, c.last) << c.name;
  }
  callerRecord.callerName = "NOBLANK";
  EXPECT_THROW(splitCallerName(), DoorFailure);
}

class FinishSetupTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    configure();
  }

  void configure() {
    doorConfig.sysopFirstName = "Pat";
    doorConfig.sysopLastName = "Jones";
    doorConfig.comPort = "COM1";
    doorConfig.modemControlPort = 1020;
    doorConfig.modemStatusPort = 1022;
    doorConfig.bbsName = "TEST BBS";
    doorConfig.inactivityMinutesText = "5";
    doorConfig.doorMinutes = 30;
    callerRecord.callerName = "JOHN SMITH   ";
    callerRecord.connectSpeed = "2400";
    callerRecord.graphicsMode = 2;  // no colour question
    callerRecord.eightBitLine = true;
    callerRecord.snoop = true;
  }

  // Runs set-up to the title screen and answers its prompt from both keyboards.
  void runToTitle() {
    console.type("C\r", 1);
    line.type("C\r", 1);
    EXPECT_TRUE(returnsToMenu([] { finishSetup(); }));
  }

  bool statusLineShown() { return console.screen().rowText(25).find("[F8] ForceOff") != std::string::npos; }
};

TEST_F(FinishSetupTest, RemoteCallerOpensTheLineWithTheCallersSpeedAndFormat) {
  runToTitle();
  EXPECT_EQ(line.openedWith, "COM1:2400,N,8,1,CS,DS,CD");
  EXPECT_FALSE(callerRecord.localMode);
  EXPECT_EQ(callerRecord.firstName, "John");
  EXPECT_EQ(callerRecord.lastName, "Smith");
  EXPECT_EQ(callerRecord.timeOn, "12:00:00");
  EXPECT_EQ(setupStage, SetupStage::None);
  EXPECT_TRUE(terminalState.sendLineFeeds);
  EXPECT_TRUE(statusLineShown());
}

TEST_F(FinishSetupTest, SevenBitLineOpensWithEvenParity) {
  callerRecord.eightBitLine = false;
  runToTitle();
  EXPECT_EQ(line.openedWith, "COM1:2400,E,7,1,CS,DS,CD");
}

TEST_F(FinishSetupTest, LockedSpeedReplacesANonZeroSpeed) {
  doorConfig.lockedSpeed = 19200;
  runToTitle();
  EXPECT_EQ(callerRecord.connectSpeed, " 19200");
  EXPECT_EQ(line.openedWith, "COM1: 19200,N,8,1,CS,DS,CD");
}

TEST_F(FinishSetupTest, SpeedBelowOneRunsLocallyWithoutMessage) {
  for (std::string speed : {"0", "", "LOCAL"}) {
    test::resetDoorState();
    configure();
    line.openedWith.clear();
    console.written.clear();
    doorConfig.lockedSpeed = 19200;  // ignored for a local caller
    callerRecord.connectSpeed = speed;
    runToTitle();
    EXPECT_TRUE(callerRecord.localMode) << speed;
    EXPECT_EQ(line.openedWith, "") << speed;
    EXPECT_EQ(callerRecord.connectSpeed, speed);
    EXPECT_EQ(console.written.find("LOCAL WORKSTATION MODE"), std::string::npos);
  }
}

TEST_F(FinishSetupTest, SysopIsReplacedAndRunsLocallyWithoutCarrier) {
  callerRecord.callerName = "SYSOP   ";
  line.carrier = false;
  runToTitle();
  EXPECT_TRUE(callerRecord.localMode);
  EXPECT_EQ(line.openedWith, "");
  ASSERT_FALSE(line.registerReads.empty());
  EXPECT_EQ(line.registerReads.front(), 1022);
  EXPECT_EQ(callerRecord.firstName, "Pat");
  EXPECT_EQ(callerRecord.lastName, "Jones");
}

TEST_F(FinishSetupTest, SysopWithCarrierStaysRemote) {
  callerRecord.callerName = "SYSOP   ";
  runToTitle();
  EXPECT_FALSE(callerRecord.localMode);
  EXPECT_EQ(line.openedWith, "COM1:2400,N,8,1,CS,DS,CD");
  EXPECT_EQ(callerRecord.firstName, "Pat");
}

TEST_F(FinishSetupTest, LowerCaseSysopIsOnlyProperCased) {
  callerRecord.callerName = "sysop   ";
  runToTitle();
  EXPECT_EQ(callerRecord.firstName, "Sysop");
  EXPECT_EQ(callerRecord.lastName, "");
  EXPECT_FALSE(callerRecord.localMode);
  EXPECT_EQ(line.openedWith, "COM1:2400,N,8,1,CS,DS,CD");
}

TEST_F(FinishSetupTest, Com0ShowsTheLocalModeMessage) {
  doorConfig.comPort = "COM0";
  doorConfig.modemStatusPort = 766;
  runToTitle();
  EXPECT_EQ(console.written.find("LOCAL WORKSTATION MODE\n"), 0u);
  EXPECT_TRUE(callerRecord.localMode);
  EXPECT_EQ(line.openedWith, "");
  EXPECT_EQ(callerRecord.firstName, "John");
}

TEST_F(FinishSetupTest, StatusLineOnlyWhenSnoopOrLocal) {
  callerRecord.snoop = false;
  runToTitle();
  EXPECT_FALSE(statusLineShown());
}

TEST_F(FinishSetupTest, FailuresReportAsTheRbbsStage) {
  callerRecord.callerName = "NOBLANK";
  try {
    finishSetup();
    FAIL() << "no failure";
  } catch (const DoorFailure&) {
    EXPECT_EQ(setupStage, SetupStage::RbbsRecord);
  }
  test::resetDoorState();
  configure();
  line.openFailure = "COM1:2400,N,8,1,CS,DS,CD";
  try {
    finishSetup();
    FAIL() << "no failure";
  } catch (const DoorFailure&) {
    EXPECT_EQ(setupStage, SetupStage::RbbsRecord);
  }
}

}  // namespace
}  // namespace zaq
