// The door's last screen on a sysop's terminal whose locale is not UTF-8: the built
// door on a pseudo-terminal of the test's own as its standard input and output, in
// the C locale, drawing the menu; after an end signal the menu is printed again in
// ASCII, and no byte 0x80 to 0x9F (which an 8-bit terminal takes as C1 controls)
// reaches the terminal at any time.
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "e2e/door_process.h"

namespace zaq::e2e {
namespace {

// Sets environment variables for the doors this test starts, and puts them back.
class Environment {
 public:
  Environment(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~Environment() {
    if (old_.empty())
      unsetenv(name_);
    else
      setenv(name_, old_.c_str(), 1);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

 private:
  const char* name_;
  std::string old_;
};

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

}  // namespace
}  // namespace zaq::e2e
