// Completing set-up: name split, sysop and local-mode decisions, the speed lock, the
// line opened with the caller's format, and the status line at the start of a call.
#include "setup/finish_setup.h"

#include <gtest/gtest.h>

#include "call/call.h"
#include "core/door_state.h"
#include "core/failure.h"
#include "setup/drop_files.h"
#include "support/door_fixture.h"
#include "term/terminal_state.h"

namespace zaq {
namespace {

using test::DoorTest;

// The first name ends at the first blank, the last name at the next double blank or, if there is
// none, at the end of the text. In "JOHN VAN DYKE   " the blank at position 4 ends JOHN and the
// double blank at 13 ends VAN DYKE.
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

// Fills the shared configuration and caller record by hand, so that finishSetup can run without a
// DOOR.DEF or a drop file.
class FinishSetupTest : public DoorTest {
 protected:
  // GoogleTest calls only this override, so the base set-up has to be called from here, and before
  // the values are filled in.
  void SetUp() override {
    DoorTest::SetUp();
    configure();
  }

  void configure() {
    doorConfig.sysopFirstName = "Pat";
    doorConfig.sysopLastName = "Jones";
    nameTheLine("COM1");
    // The two addresses start-up chooses for exactly COM1, set by hand because start-up does not
    // run in these tests.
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
    // The answers are queued before finishSetup starts, because the call does not come back here
    // until it has ended. Both keyboards get one, so local and remote cases can share this helper.
    console.type("C\r", 1);
    line.type("C\r", 1);
    EXPECT_TRUE(returnsToMenu([] { finishSetup(); }));
  }

  bool statusLineShown() {
    return console.screen().rowText(25).find("[F8] ForceOff") != std::string::npos;
  }
};

// Each case changes one thing of the call configured above (the speed-below-one cases
// also lock the speed, which a local caller ignores) and checks the whole outcome.
TEST_F(FinishSetupTest, EachDecisionOfTheCall) {
  const std::string remoteLine = "COM1:2400,N,8,1,CS,DS,CD";
  struct Case {
    const char* change;
    // A plain function pointer accepts only a lambda without captures, so each case gets the fake
    // line as an argument.
    void (*apply)(test::FakeLine& line);
    std::string openedWith;  // empty: no line opened, a local call
    // A locked speed replaces the caller's and is written with a leading blank, both in the record
    // and in the string that opens the line.
    std::string firstName, lastName, connectSpeed;
    bool localModeMessage, statusLine;
  } cases[] = {
      {"nothing", [](test::FakeLine&) {}, remoteLine, "John", "Smith", "2400", false, true},
      {"a seven-bit line", [](test::FakeLine&) { callerRecord.eightBitLine = false; },
       "COM1:2400,E,7,1,CS,DS,CD", "John", "Smith", "2400", false, true},
      {"a locked speed", [](test::FakeLine&) { doorConfig.lockedSpeed = 19200; },
       "COM1: 19200,N,8,1,CS,DS,CD", "John", "Smith", " 19200", false, true},
      {"speed 0",
       [](test::FakeLine&) {
         doorConfig.lockedSpeed = 19200;
         callerRecord.connectSpeed = "0";
       },
       "", "John", "Smith", "0", false, true},
      {"no speed",
       [](test::FakeLine&) {
         doorConfig.lockedSpeed = 19200;
         callerRecord.connectSpeed = "";
       },
       "", "John", "Smith", "", false, true},
      {"speed LOCAL",
       [](test::FakeLine&) {
         doorConfig.lockedSpeed = 19200;
         callerRecord.connectSpeed = "LOCAL";
       },
       "", "John", "Smith", "LOCAL", false, true},
      {"the sysop without carrier",
       [](test::FakeLine& line) {
         // The sysop's name alone does not make a call local: with carrier present the line is
         // opened. Either way the caller takes the sysop's name from the configuration, Pat Jones.
         callerRecord.callerName = "SYSOP   ";
         line.carrier = false;
       },
       "", "Pat", "Jones", "2400", false, true},
      {"the sysop with carrier", [](test::FakeLine&) { callerRecord.callerName = "SYSOP   "; },
       remoteLine, "Pat", "Jones", "2400", false, true},
      {"a lower-case sysop, only proper-cased",
       [](test::FakeLine&) { callerRecord.callerName = "sysop   "; }, remoteLine, "Sysop", "",
       "2400", false, true},
      {"COM0",
       [](test::FakeLine&) {
         // COM0 makes the call local although the speed is 2400, and of the local cases it alone
         // shows the message. 766 is the status address start-up gives this name.
         nameTheLine("COM0");
         doorConfig.modemStatusPort = 766;
       },
       "", "John", "Smith", "2400", true, true},
      {"snoop off", [](test::FakeLine&) { callerRecord.snoop = false; }, remoteLine, "John",
       "Smith", "2400", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    freshCase();
    clock.setTime(12, 0, 0);
    // This must come before `apply`, or it would overwrite the one change the case makes.
    configure();
    c.apply(line);
    runToTitle();
    bool local = c.openedWith.empty();
    EXPECT_EQ(line.openedWith, c.openedWith);
    EXPECT_EQ(callerRecord.localMode, local);
    EXPECT_EQ(callerRecord.firstName, c.firstName);
    EXPECT_EQ(callerRecord.lastName, c.lastName);
    EXPECT_EQ(callerRecord.connectSpeed, c.connectSpeed);
    // Position 0 means the message has to be the first thing written to the console.
    if (c.localModeMessage)
      EXPECT_EQ(console.written.find("LOCAL WORKSTATION MODE\n"), 0u);
    else
      EXPECT_EQ(console.written.find("LOCAL WORKSTATION MODE"), std::string::npos);
    EXPECT_EQ(statusLineShown(), c.statusLine);
    EXPECT_EQ(callerRecord.timeOn, "12:00:00");
    EXPECT_EQ(setupStage, SetupStage::None);
    if (!local) {
      EXPECT_TRUE(terminalState.sendLineFeeds);
    }
    if (!line.carrier) {  // the sysop's call is local because the carrier was asked for and absent
      // ASSERT leaves the test at once, so `front()` is not called on an empty list.
      ASSERT_FALSE(line.registerReads.empty());
      EXPECT_EQ(line.registerReads.front(), 1022);
    }
  }
}

// No record file is read here, yet a failure must leave the RbbsRecord stage behind. Set-up that
// runs to its end leaves None, as the test above checks.
TEST_F(FinishSetupTest, FailuresReportAsTheRbbsStage) {
  struct Case {
    const char* failure;
    void (*apply)(test::FakeLine& line);
  } cases[] = {
      {"a name without a blank", [](test::FakeLine&) { callerRecord.callerName = "NOBLANK"; }},
      {"the line not opened",
       [](test::FakeLine& line) { line.openFailure = "COM1:2400,N,8,1,CS,DS,CD"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    freshCase();
    configure();
    c.apply(line);
    try {
      finishSetup();
      ADD_FAILURE() << "no failure";
    } catch (const DoorFailure&) {
      EXPECT_EQ(setupStage, dropFileStage(DropFileKind::RbbsRecord));
    }
  }
}

}  // namespace
}  // namespace zaq
