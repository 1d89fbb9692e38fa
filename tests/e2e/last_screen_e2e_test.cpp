// The door's last screen on the sysop's terminal: the built door on a pseudo-terminal
// of the test's own as its standard input and output. In the C locale, after an end
// signal, the menu is printed again in ASCII, and no byte 0x80 to 0x9F (which an 8-bit
// terminal takes as C1 controls) reaches the terminal at any time; a note of a lost log
// record waits until curses has given the terminal back.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "e2e/door_process.h"
#include "support/environment.h"

namespace zaq::e2e {
namespace {

TEST(LastScreen, IsPrintedInTheLocalesCharacterSetWithoutC1Bytes) {
  Environment terminal("TERM", "xterm");
  Environment locale("LC_ALL", "C");
  DoorDirectory directory;
  CallerLine sysopsTerminal;
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "COM0"));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  DoorProcess door(directory, {}, DoorProcess::User::Same, {sysopsTerminal.devicePath(), ""});
  ASSERT_TRUE(sysopsTerminal.waitFor("(Q)UIT")) << sysopsTerminal.received();
  sysopsTerminal.type("C\r");
  ASSERT_TRUE(sysopsTerminal.waitFor("SELECT A NUMBER")) << sysopsTerminal.received();
  door.signal(SIGTERM);
  EXPECT_EQ(door.waitForExit(), 0);
  sysopsTerminal.waitFor("never sent", 0.5);

  const std::string& seen = sysopsTerminal.received();
  const std::size_t cursesGone = seen.rfind("\x1b[?1049l");
  ASSERT_NE(cursesGone, std::string::npos) << seen;
  const std::string printout = seen.substr(cursesGone);
  // The menu's bars of 60 full blocks, and its half blocks beside the box.
  EXPECT_NE(printout.find("         " + std::string(60, '#')), std::string::npos) << printout;
  EXPECT_NE(printout.find("# The VANTRELL Reader"), std::string::npos) << printout;
  EXPECT_TRUE(std::none_of(seen.begin(), seen.end(), [](char byte) {
    return static_cast<unsigned char>(byte) >= 0x80 && static_cast<unsigned char>(byte) <= 0x9f;
  })) << seen;
}

// A logged failure (DOOR.DEF ends after three items) while the sysop's screen is on
// the terminal, with ERRORS.DOR a link the door will not write through: the note of
// the lost record is written once, after the screen has given the terminal back.
TEST(LostRecordNote, WaitsUntilTheSysopsScreenHasGivenTheTerminalBack) {
  Environment terminal("TERM", "xterm");
  DoorDirectory directory;
  CallerLine sysopsTerminal;
  directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS"}));
  std::filesystem::create_symlink("elsewhere.txt", directory.path() / "ERRORS.DOR");
  DoorProcess door(directory, {}, DoorProcess::User::Same,
                   {sysopsTerminal.devicePath(), sysopsTerminal.devicePath()});
  EXPECT_EQ(door.waitForExit(), 0);
  sysopsTerminal.waitFor("never sent", 0.5);

  const std::string& seen = sysopsTerminal.received();
  const std::size_t cursesGone = seen.rfind("\x1b[?1049l");
  const std::size_t note = seen.find("zaqreader: ERRORS.DOR: ");
  ASSERT_NE(cursesGone, std::string::npos) << seen;
  ASSERT_NE(note, std::string::npos) << seen;
  EXPECT_GT(note, cursesGone) << seen;
  EXPECT_EQ(seen.find("zaqreader:", note + 1), std::string::npos) << seen;
  EXPECT_NE(seen.find("; record lost: Error > 62 File >ZAQ Reader Date >", note), std::string::npos)
      << seen;
  EXPECT_FALSE(std::filesystem::exists(directory.path() / "elsewhere.txt"));
}

}  // namespace
}  // namespace zaq::e2e
