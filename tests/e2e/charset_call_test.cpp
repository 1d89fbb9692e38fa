// Calls of the built door with --charset over a TELNET line: the system's telnet client
// in a UTF-8 terminal (tmux, which answers cursor-position requests) with auto, raw
// callers that answer auto's question as an 8-bit terminal or not at all, and a wrong
// value of the option; and a UTF-8 caller of a door that finds no iconv module.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "e2e/door_process.h"
#include "e2e/telnet_caller.h"
#include "e2e/tmux_session.h"

namespace zaq::e2e {
namespace {

using namespace std::string_literals;

const std::string probe = "\x1b[6n\xc3\xa9\x1b[6n";
const std::string fullBlock = "\u2588";

std::string repeated(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

class CharsetCall : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
    directory.write("HEADLINE.ZAQ", dosLines({"HEADLINE LINE 1",
                                              "PRICE \x9c"
                                              "5 \xdb\xb1 END",
                                              "HEADLINE LINE 3"}));
  }

  // Waits until the client has written `text` and, after it, `then`.
  bool waitForLog(const std::string& text, const std::string& then, double seconds = 5) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
      std::string log = directory.exists("caller.log") ? directory.read("caller.log") : "";
      std::size_t at = log.find(text);
      if (at != std::string::npos && log.find(then, at) != std::string::npos) return true;
      if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds))
        return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  DoorDirectory directory;
  std::unique_ptr<DoorProcess> door;
};

TEST_F(CharsetCall, TelnetInAUtf8TerminalIsFoundOutAndSeesTheBoxCharacters) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  if (std::system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "telnet missing";
  int port = startListeningDoor(directory, telnetDoorDef, door, {"--charset", "auto"});
  ASSERT_NE(port, 0) << "the door did not listen";
  // script(1) keeps every byte the client writes to its terminal.
  TmuxSession terminal(directory.path().string(), "script -q -f -c 'telnet 127.0.0.1 " +
                                                      std::to_string(port) +
                                                      "' caller.log; echo telnet ended; sleep 30");

  ASSERT_TRUE(terminal.waitForScreen(continuePrompt)) << terminal.screen();
  std::string title = terminal.screen();
  EXPECT_NE(title.find("The Vantrell Reader"), std::string::npos) << title;
  EXPECT_EQ(title.find("\u00e9"), std::string::npos) << title;  // the probe is erased
  terminal.sendKeys({"C", "Enter"});
  ASSERT_TRUE(terminal.waitForScreen(choicePrompt)) << terminal.screen();
  std::string menu = terminal.screen();
  EXPECT_NE(menu.find(repeated(fullBlock, 60)), std::string::npos) << menu;
  EXPECT_NE(menu.find("\u2590"), std::string::npos) << menu;  // the menu's right half blocks
  EXPECT_EQ(menu.find("Vantrell Reader"), std::string::npos) << menu;  // the screen was cleared
  // The bulletin's last page waits for C, then the menu comes again: what it showed
  // is read from the log.
  terminal.sendKeys({"1", "Enter"});
  ASSERT_TRUE(terminal.waitForScreen("HEADLINE LINE 3")) << terminal.screen();
  ASSERT_TRUE(terminal.waitForScreen(continuePrompt)) << terminal.screen();
  terminal.sendKeys({"C", "Enter"});
  ASSERT_TRUE(waitForLog("HEADLINE LINE 3", choicePrompt)) << terminal.screen();
  terminal.sendKeys({"2", "0", "Enter"});
  ASSERT_TRUE(terminal.waitForScreen("telnet ended")) << terminal.screen();
  EXPECT_NE(terminal.screen().find("Returning to TEST BBS"), std::string::npos)
      << terminal.screen();
  EXPECT_EQ(door->waitForExit(5), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
  std::string log = directory.read("caller.log");
  EXPECT_NE(log.find("PRICE \u00a35 \u2588\u2592 END"), std::string::npos) << log;
  EXPECT_EQ(log.find('\f'), std::string::npos);  // every clearing went as ESC [ H ESC [ 2 J
  const std::string callLog = directory.read("ZAQREAD.LOG");
  EXPECT_NE(callLog.find("caller's character set: utf-8 (auto: the terminal moved 1 column)\n"),
            std::string::npos)
      << callLog;
}

// A terminal that answers with its cursor two columns on, and one that never answers:
// both get the door's code page 437 bytes, and the question is erased.
TEST_F(CharsetCall, An8BitTerminalAndASilentOneGetCodePage437) {
  struct Case {
    const char* terminal;
    std::string answers, erase, logged;
  };
  const Case cases[] = {
      {"8-bit", "\x1b[3;5R\x1b[3;7R", "\x1b[3;5H  \x1b[3;5H",
       "cp437 (auto: the terminal moved 2 columns)"},
      {"silent", "", "\b\b  \b\b", "cp437 (auto: no answer from the terminal)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    int port = startListeningDoor(directory, telnetDoorDef, door, {"--charset=auto"});
    ASSERT_NE(port, 0) << "the door did not listen";
    TelnetCaller caller(port);
    ASSERT_TRUE(caller.waitFor(probe)) << caller.shown();
    auto asked = std::chrono::steady_clock::now();
    caller.send(c.answers);
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.shown();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    if (c.answers.empty()) {
      EXPECT_GE(seconds, 0.9);
    }
    const std::string& shown = caller.shown();
    EXPECT_EQ(shown.substr(0, probe.size() + c.erase.size()), probe + c.erase);
    EXPECT_NE(shown.find('\f'), std::string::npos);  // the title's clearing as a form feed
    caller.send("C\r\n");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.shown();
    EXPECT_NE(caller.shown().find(std::string(60, '\xdb')), std::string::npos);
    caller.hangUp();
    EXPECT_EQ(door->waitForExit(5), 0);
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
    const std::string callLog = directory.read("ZAQREAD.LOG");
    EXPECT_NE(callLog.find("caller's character set: " + c.logged + "\n"), std::string::npos)
        << callLog;
  }
}

TEST_F(CharsetCall, AWrongValueIsRefusedBeforeTheCall) {
  for (const std::string& arguments : {"--charset latin1"s, "--charset"s, "--charset="s}) {
    SCOPED_TRACE(arguments);
    std::string command = "cd '" + directory.path().string() + "' && " + zaqreaderPath() + " " +
                          arguments + " </dev/null 2>&1";
    FILE* door = popen(command.c_str(), "r");
    ASSERT_NE(door, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, door)) output += buffer;
    int status = pclose(door);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    EXPECT_NE(output.find("cp437, utf-8, auto or ascii"), std::string::npos) << output;
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
  }
}

// Code page 437 reaches a UTF-8 caller from the door's own table, so a door copied to a
// machine whose iconv modules lie elsewhere still draws the menu's blocks: here glibc's
// gconv folder is hidden from the door.
TEST(CharsetWithoutIconvModules, AUtf8CallerSeesTheMenusBlocks) {
  const std::filesystem::path gconv = gconvFolder();
  if (gconv.empty()) GTEST_SKIP() << "no gconv folder of glibc's found to hide";
  if (const std::string refusal = hideFolderRefusal(gconv); !refusal.empty())
    GTEST_SKIP() << "this machine does not let a test hide " << gconv << ": " << refusal;
  DoorDirectory directory;
  CallerLine caller;
  prepareCall(directory, caller);
  HostStart host;
  host.hiddenFolder = gconv;
  DoorProcess door(directory, {"--charset", "utf-8"}, DoorProcess::User::Same, {}, host);
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  const std::string& shown = caller.received();
  EXPECT_NE(shown.find(repeated(fullBlock, 60)), std::string::npos) << shown;
  EXPECT_NE(shown.find("\u2590"), std::string::npos) << shown;  // the right half blocks
  EXPECT_EQ(shown.find('?'), std::string::npos) << shown;       // no byte without its glyph
  caller.type("20\r");
  ASSERT_TRUE(caller.waitFor(farewell)) << caller.received();
  EXPECT_EQ(door.waitForExit(5), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

}  // namespace
}  // namespace zaq::e2e
