// Whole calls of the built door, as a BBS starts it: each drop-file kind, local mode
// on a real terminal, the return to the BBS, a hang-up in the middle of a bulletin,
// and set-up failing on a missing drop file.
#include <gtest/gtest.h>

#include "e2e/door_process.h"
#include "e2e/tmux_session.h"

namespace zaq::e2e {
namespace {

// Title, menu, bulletin 1 and its prompt, menu again, 20: the caller's side of an ordinary call.
void readHeadlinesAndReturn(CallerLine& caller, DoorProcess& door) {
  ASSERT_NO_FATAL_FAILURE(readHeadlinesAndReturn(caller));
  std::size_t menus = 0;
  for (std::size_t at = 0; (at = caller.received().find(choicePrompt, at)) != std::string::npos;
       ++at)
    ++menus;
  EXPECT_EQ(menus, 2u);
  EXPECT_EQ(door.waitForExit(), 0);
}

class WholeCall : public ::testing::Test {
 protected:
  void SetUp() override { directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3))); }
  DoorDirectory directory;
  CallerLine caller;
};

TEST_F(WholeCall, PcboardSysInColour) {
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  DoorProcess door(directory, {"1"});
  readHeadlinesAndReturn(caller, door);
  EXPECT_NE(caller.received().find("\x1b[37;44;1m"),
            std::string::npos);  // the title's white on blue
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

TEST_F(WholeCall, CallinfoBbsFoundInLowerCase) {
  std::vector<std::string> lines(31, "");
  lines[0] = "MARY JONES";
  lines[5] = "MONO";
  lines[26] = "8";
  lines[30] = "9600";
  directory.write("DOOR.DEF", doorDef("CALLINFO.BBS", caller.devicePath()));
  directory.write("callinfo.bbs", dosLines(lines));
  DoorProcess door(directory, {});
  ASSERT_TRUE(caller.waitFor("      Use COLOR (Y/N)? ")) << caller.received();
  caller.type("N\r");
  readHeadlinesAndReturn(caller, door);
  // The question and its answer's line end are in colour; from the title on, nothing is.
  std::string fromTitle = caller.received().substr(caller.received().find('\x0c'));
  EXPECT_EQ(fromTitle.find("\x1b[0m"), std::string::npos);
}

TEST_F(WholeCall, DorinfoDef) {
  directory.write("DOOR.DEF", doorDef("DORINFO1.DEF", caller.devicePath()));
  directory.write("DORINFO1.DEF", dosLines({"TEST BBS", "PAT", "JONES", "COM1", "2400 BAUD,N,8,1",
                                            "0", "ANN", "LEE", "TOWN", "2", "0", "30"}));
  DoorProcess door(directory, {});
  readHeadlinesAndReturn(caller, door);
}

TEST_F(WholeCall, RbbsMessageFileRecordOfNode3) {
  std::string record(128, ' ');
  auto put = [&record](int position, const std::string& text) {
    record.replace(position - 1, text.size(), text);
  };
  put(1, "TOM BAKER");
  put(42, "-1");
  put(53, "2");
  put(58, "1");
  put(60, "2400");
  std::string file = std::string(128 * 3, 'x') + record;  // records 1 to 3, then record 4
  directory.write("DOOR.DEF", doorDef("MESSAGES", caller.devicePath()));
  directory.write("MESSAGES", file);
  DoorProcess door(directory, {"3"});
  readHeadlinesAndReturn(caller, door);
}

TEST_F(WholeCall, CarrierDropsInTheMiddleOfABulletin) {
  directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 50)));
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  DoorProcess door(directory, {});
  ASSERT_TRUE(caller.waitFor(continuePrompt));
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt));
  caller.type("1\r");
  ASSERT_TRUE(caller.waitFor("HEADLINE LINE 20"));
  ASSERT_TRUE(caller.waitFor(continuePrompt));
  caller.hangUp();
  EXPECT_EQ(door.waitForExit(), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

TEST_F(WholeCall, MissingDropFileEndsSetUpWithoutOpeningTheLine) {
  directory.write("DOOR.DEF", doorDef("MISSING.SYS", caller.devicePath()));
  DoorProcess door(directory, {});
  EXPECT_EQ(door.waitForExit(), 0);
  EXPECT_FALSE(caller.waitFor("P", 0.3));  // nothing reached the caller
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

TEST(LocalCall, RunsOnTheSysopsTerminal) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;
  directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "COM0"));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  TmuxSession session(directory.path().string(), zaqreaderPath());
  ASSERT_TRUE(session.waitForScreen(continuePrompt)) << session.screen();
  EXPECT_NE(session.screen().find("John Smith * [F8] ForceOff"), std::string::npos)
      << session.screen();
  session.sendKeys({"C", "Enter"});
  ASSERT_TRUE(session.waitForScreen("SELECT A NUMBER")) << session.screen();
  session.sendKeys({"1", "Enter"});
  ASSERT_TRUE(session.waitForScreen("HEADLINE LINE 3")) << session.screen();
  ASSERT_TRUE(session.waitForScreen(continuePrompt)) << session.screen();
  session.sendKeys({"C", "Enter"});
  ASSERT_TRUE(session.waitForScreen("SELECT A NUMBER")) << session.screen();
  session.sendKeys({"2", "0", "Enter"});
  EXPECT_EQ(session.waitForExit(), 0) << session.screen();
}

// A sysop's terminal of 80 by 24 shows the title's prompt in its last row, and the
// note that it hides the status line there while that row is blank.
TEST(LocalCall, ATerminalSmallerThanTheScreenSaysWhatItHides) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "COM0"));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  TmuxSession session(directory.path().string(), zaqreaderPath(), 80, 24);
  ASSERT_TRUE(session.waitForScreen(continuePrompt))
      << session.screen();  // row 24 as the door draws it
  session.sendKeys({"C", "Enter"});
  ASSERT_TRUE(session.waitForScreen("SELECT A NUMBER")) << session.screen();
  // The menu leaves row 24 blank: the note stands there.
  ASSERT_TRUE(session.waitForScreen("Terminal 80x24 < 80x25, not shown: row 25 (the status line)"))
      << session.screen();
  session.sendKeys({"2", "0", "Enter"});
  EXPECT_EQ(session.waitForExit(), 0) << session.screen();
}

TEST(LocalCall, ASetUpFailureStaysOnTheSysopsScreen) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;  // no DOOR.DEF
  TmuxSession session(directory.path().string(), zaqreaderPath() + "; sleep 10");
  EXPECT_TRUE(session.waitForScreen("ERROR WITH DOOR's DEF FILE")) << session.screen();
}

}  // namespace
}  // namespace zaq::e2e
