// The sysop's hot keys on a real terminal (tmux) while this test is the caller on a
// pseudo-terminal line: F10 chat both ways (the sysop's accented keys reach the caller as
// PC bytes), F9 snoop off and on, F8 forcing the caller off.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "e2e/door_process.h"
#include "e2e/tmux_session.h"

namespace zaq::e2e {
namespace {

TEST(HotKeysOnTheSysopsTerminal, ChatSnoopAndForceOff) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;
  CallerLine caller;
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS", caller.devicePath(), "TEST BBS",
                                        "5", "30"}));
  TmuxSession sysop(directory.path().string(), "LANG=C.UTF-8 " + zaqreaderPath());

  ASSERT_TRUE(caller.waitFor("PRESS (C)ONTINUE OR (Q)UIT")) << caller.received();
  ASSERT_TRUE(sysop.waitForScreen("PRESS (C)ONTINUE OR (Q)UIT")) << sysop.screen();

  // F10: chat, the caller types, the sysop answers, Esc from the sysop ends it.
  sysop.sendKeys({"F10"});
  ASSERT_TRUE(caller.waitFor("Yo!  This is Pat,")) << caller.received();
  ASSERT_TRUE(sysop.waitForScreen("SysOp - Hit ESC to exit chat mode")) << sysop.screen();
  caller.type("hello sysop\r");
  ASSERT_TRUE(caller.waitFor("hello sysop\r\n"));  // echoed back, CR followed by LF
  ASSERT_TRUE(sysop.waitForScreen("hello sysop")) << sysop.screen();
  sysop.sendKeys({"hi there"});
  ASSERT_TRUE(caller.waitFor("hi there"));
  // Typed in UTF-8 at the sysop's terminal, sent in code page 437, shown locally again.
  sysop.sendKeys({" caf\u00e9 \u00a35 \u00bd"});
  ASSERT_TRUE(
      caller.waitFor(" caf\x82 \x9c"
                     "5 \xab"))
      << caller.received();
  ASSERT_TRUE(sysop.waitForScreen("hi there caf\u00e9 \u00a35 \u00bd")) << sysop.screen();
  sysop.sendKeys({"Escape"});
  ASSERT_TRUE(caller.waitFor("Chat mode terminated")) << caller.received();
  ASSERT_TRUE(caller.waitFor("PRESS (C)ONTINUE OR (Q)UIT"));  // the saved prompt again

  // F9: snoop off clears the local screen and stops the mirror; on again shows SNOOP ON.
  sysop.sendKeys({"F9"});
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(" SELECT A NUMBER ->"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(sysop.screen().find("SELECT A NUMBER"), std::string::npos) << sysop.screen();
  sysop.sendKeys({"F9"});
  ASSERT_TRUE(sysop.waitForScreen("SNOOP ON")) << sysop.screen();
  ASSERT_TRUE(sysop.waitForScreen("[F8] ForceOff")) << sysop.screen();

  // F8: the prompt shows the minutes left; 0 forces the caller off at the next output.
  sysop.sendKeys({"F8"});
  // 30 minutes less the few seconds outside the chat, whose length was given back.
  ASSERT_TRUE(sysop.waitForScreen("Minutes till user forced off? [ ")) << sysop.screen();
  std::string prompt = sysop.screen();
  EXPECT_TRUE(prompt.find("[ 29 ]") != std::string::npos ||
              prompt.find("[ 30 ]") != std::string::npos)
      << prompt;
  sysop.sendKeys({"0", "Enter"});
  ASSERT_TRUE(caller.waitFor("YOU MUST BE OFF in 0 minutes!")) << caller.received();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  caller.type("x\r");  // a refused choice: the prompt is written again
  ASSERT_TRUE(caller.waitFor("TIME LIMIT EXCEEDED!")) << caller.received();
  EXPECT_EQ(sysop.waitForExit(), 0);
}

// The door waits at its menu with no key to come; a resized terminal is drawn again
// all the same, at its new size and in full once it is back to 80 by 25. The screen is
// blanked first, so that what shows is the door's drawing, not what tmux kept.
TEST(SysopsTerminal, IsDrawnAgainWhenResized) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;
  CallerLine caller;
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS", caller.devicePath(), "TEST BBS",
                                        "5", "30"}));
  TmuxSession sysop(directory.path().string(), "LANG=C.UTF-8 " + zaqreaderPath());
  ASSERT_TRUE(caller.waitFor("PRESS (C)ONTINUE OR (Q)UIT")) << caller.received();
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(" SELECT A NUMBER ->")) << caller.received();
  ASSERT_TRUE(sysop.waitForScreen("[F8] ForceOff")) << sysop.screen();

  sysop.wipeScreen();
  ASSERT_FALSE(sysop.waitForScreen("ForceOff", 0.3)) << sysop.screen();
  sysop.resize(60, 12);
  // The title's line, cut at column 60.
  ASSERT_TRUE(sysop.waitForScreen("today's news, one category\n")) << sysop.screen();
  sysop.wipeScreen();
  sysop.resize(80, 25);
  ASSERT_TRUE(sysop.waitForScreen("[F8] ForceOff")) << sysop.screen();
  EXPECT_NE(sysop.screen().find("today's news, one category at a time"), std::string::npos)
      << sysop.screen();

  caller.type("20\r");
  ASSERT_TRUE(caller.waitFor(farewell)) << caller.received();
  EXPECT_EQ(sysop.waitForExit(), 0);
}

}  // namespace
}  // namespace zaq::e2e
