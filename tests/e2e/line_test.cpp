// The line as the built door sets it up: a whole call over the door's own standard
// descriptors (STDIO), the format it gives a 7-bit caller's line with DTR kept up, and
// a serial device that a second door cannot take while the first one uses it.
#include <gtest/gtest.h>
#include <termios.h>

#include "e2e/door_process.h"

namespace zaq::e2e {
namespace {

class LineOfTheDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
    directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  }
  void readHeadlinesAndReturn(DoorProcess& door) {
    ASSERT_NO_FATAL_FAILURE(e2e::readHeadlinesAndReturn(caller));
    EXPECT_EQ(door.waitForExit(), 0);
  }

  DoorDirectory directory;
  CallerLine caller;
};

// A BBS that hands its caller to the door on descriptors 0 and 1 (here a terminal).
TEST_F(LineOfTheDoor, WholeCallOverStdio) {
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "STDIO"));
  DoorProcess door(directory, {}, DoorProcess::User::Same, DoorStreams{caller.devicePath(), ""});
  readHeadlinesAndReturn(door);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

TEST_F(LineOfTheDoor, HangingUpOnStdioIsACarrierLoss) {
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "STDIO"));
  DoorProcess door(directory, {}, DoorProcess::User::Same, DoorStreams{caller.devicePath(), ""});
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
  caller.hangUp();
  EXPECT_EQ(door.waitForExit(5), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// Line 3 of DOOR.SYS says 7 data bits. The door takes HUPCL off, so that neither its
// own end nor the BBS's last close of the line drops DTR under the caller, and gives
// everything else back as found. (A pseudo-terminal keeps 8 bits without parity
// whatever it is told; the 7E1 settings themselves are checked in serial_line_test.)
TEST_F(LineOfTheDoor, SevenBitCallerKeepsDtrUpAndGetsTheLineBackAsFound) {
  std::string dropFile = pcboardDropFile("JOHN SMITH", "2400");
  dropFile.replace(dropFile.find("\r\n8\r\n"), 5, "\r\n7\r\n");
  directory.write("DOOR.SYS", dropFile);
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  termios found = caller.settings();
  found.c_cflag |= HUPCL;  // as a serial port's settings usually stand
  ASSERT_EQ(tcsetattr(caller.deviceFd(), TCSANOW, &found), 0);

  DoorProcess door(directory, {});
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
  const termios during = caller.settings();
  EXPECT_FALSE(during.c_cflag & HUPCL);
  EXPECT_TRUE(during.c_cflag & CLOCAL);
  EXPECT_FALSE(during.c_lflag & (ECHO | ICANON));
  EXPECT_EQ(cfgetospeed(&during), static_cast<speed_t>(B2400));

  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  ASSERT_TRUE(caller.waitFor(farewell)) << caller.received();
  EXPECT_EQ(door.waitForExit(), 0);
  const termios after = caller.settings();
  EXPECT_FALSE(after.c_cflag & HUPCL);
  EXPECT_EQ(after.c_cflag, found.c_cflag & ~HUPCL);
  EXPECT_EQ(after.c_iflag, found.c_iflag);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&found));
}

// A second door started on the port of a call in progress is refused at once, sends
// nothing to the caller, and the first call goes on to its end.
TEST_F(LineOfTheDoor, ASecondDoorOnTheSamePortIsRefused) {
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  DoorProcess first(directory, {});
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();

  DoorDirectory secondDirectory;
  secondDirectory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  secondDirectory.write("DOOR.SYS", pcboardDropFile("ANN LEE", "2400"));
  DoorProcess second(secondDirectory, {});
  EXPECT_EQ(second.waitForExit(), 0);
  EXPECT_FALSE(caller.waitFor(continuePrompt, 0.5)) << "the second door showed its title";

  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  ASSERT_TRUE(caller.waitFor(farewell)) << caller.received();
  EXPECT_EQ(first.waitForExit(), 0);
}

}  // namespace
}  // namespace zaq::e2e
