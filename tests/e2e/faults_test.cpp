// Faults during whole calls of the built door: the caller hanging up at any moment,
// the BBS dropping the node with a signal, a full disk and directories that refuse
// writes, a bulletin that is a directory or 1 GB long, drop files of random bytes,
// and a line that takes no bytes. Each must end the call the door's way (status 0,
// no sanitizer finding) and leave no door process behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <thread>

#include "e2e/door_process.h"
#include "e2e/tmux_session.h"

namespace zaq::e2e {
namespace {

std::string bulletin(int lines) { return dosLines(numberedLines("HEADLINE", lines)); }

// The whole call of these tests: bulletin 1 has 50 lines.
void prepareFiftyLineCall(const DoorDirectory& directory, const CallerLine& caller) {
  directory.write("HEADLINE.ZAQ", bulletin(50));
  prepareCall(directory, caller);
}

// The caller's side of a whole call: continue past the title and every page, read
// bulletin 1, then choose 20. Returns when the call is over or a wait fails.
void playCall(CallerLine& caller) {
  int menus = 0;
  for (;;) {
    int seen = caller.waitForAny({continuePrompt, choicePrompt, farewell}, 5);
    if (seen == 0)
      caller.type("C\r");
    else if (seen == 1)
      caller.type(++menus == 1 ? "1\r" : "20\r");
    else
      return;
  }
}

// Reads what is left on the line after the door has ended.
void drain(CallerLine& caller) { caller.waitFor("never sent", 0.2); }

bool sameSettings(const termios& a, const termios& b) {
  // The door gives the line back with HUPCL cleared, so that closing it keeps DTR up.
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         (a.c_cflag & ~HUPCL) == (b.c_cflag & ~HUPCL) && a.c_lflag == b.c_lflag &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

// The whole call's length on the caller's side, measured once per test program.
std::size_t wholeCallBytes() {
  static std::size_t bytes = [] {
    DoorDirectory directory;
    CallerLine caller;
    prepareFiftyLineCall(directory, caller);
    DoorProcess door(directory, {});
    playCall(caller);
    EXPECT_EQ(door.waitForExit(), 0);
    drain(caller);
    EXPECT_NE(caller.received().find(farewell), std::string::npos) << caller.received();
    return caller.received().size();
  }();
  return bytes;
}

constexpr int hangUpRuns = 200;
constexpr int hangUpShards = 10;

class HangUpAtEveryMoment : public ::testing::TestWithParam<int> {};

// Run i hangs up once byte 1 + i * (length - 2) / 199 of the call has arrived: 200
// different moments from the first byte of the title to just before the farewell.
TEST_P(HangUpAtEveryMoment, EndsTheCallQuietly) {
  const std::size_t length = wholeCallBytes();
  ASSERT_GT(length, static_cast<std::size_t>(hangUpRuns));
  for (int run = GetParam(); run < hangUpRuns; run += hangUpShards) {
    const std::size_t hangUpAt = 1 + run * (length - 2) / (hangUpRuns - 1);
    DoorDirectory directory;
    CallerLine caller;
    prepareFiftyLineCall(directory, caller);
    DoorProcess door(directory, {});
    caller.stopReceivingAfter(hangUpAt);
    playCall(caller);
    ASSERT_EQ(caller.received().size(), hangUpAt) << "run " << run;
    caller.hangUp();
    EXPECT_EQ(door.waitForExit(), 0) << "hung up after byte " << hangUpAt;
    EXPECT_FALSE(directory.exists("ERRORS.DOR")) << "hung up after byte " << hangUpAt;
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, HangUpAtEveryMoment, ::testing::Range(0, hangUpShards));

// A BBS drops a node with SIGHUP or SIGTERM; the sysop's Ctrl-C is SIGINT. Each ends
// the call as a lost carrier does: no farewell, no log, the line's settings given back
// as they were found; at a prompt and while a send is stalled on a full line.
TEST(EndSignals, EndTheCallAsALostCarrier) {
  for (int signalNumber : {SIGHUP, SIGTERM, SIGINT}) {
    for (bool stalled : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(signalNumber)) +
                   (stalled ? ", send stalled" : ", at the menu"));
      DoorDirectory directory;
      CallerLine caller;
      prepareFiftyLineCall(directory, caller);
      const termios found = caller.settings();
      DoorProcess door(directory, {});
      ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
      caller.type("C\r");
      ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
      if (stalled) {
        caller.stopAcceptingBytes();
        caller.type("1\r");  // its echo and the bulletin find no room on the line
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      door.signal(signalNumber);
      EXPECT_EQ(door.waitForExit(5), 0);
      drain(caller);
      EXPECT_EQ(caller.received().find(farewell), std::string::npos);
      EXPECT_FALSE(directory.exists("ERRORS.DOR"));
      EXPECT_TRUE(sameSettings(caller.settings(), found));
    }
  }
}

// A signal ends a stalled send at once, wherever in its wait it lands: the door is
// gone within a second (the send would otherwise wait up to 30 seconds).
TEST(EndSignals, EndAStalledSendWithinASecond) {
  for (int delayMs : {20, 150, 400, 900}) {
    SCOPED_TRACE("signal " + std::to_string(delayMs) + " ms into the stall");
    DoorDirectory directory;
    CallerLine caller;
    prepareFiftyLineCall(directory, caller);
    DoorProcess door(directory, {});
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
    caller.type("C\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
    caller.stopAcceptingBytes();
    caller.type("1\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    door.signal(SIGHUP);
    EXPECT_EQ(door.waitForExit(1), 0);
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
  }
}

// Local mode on the sysop's terminal: SIGTERM ends the door with curses closed and
// the terminal's settings as they were before the door started.
TEST(EndSignals, GiveTheSysopsTerminalBack) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;
  directory.write("HEADLINE.ZAQ", bulletin(3));
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "COM0"));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
  // The pane stays after the door so that its screen can be read.
  TmuxSession session(directory.path().string(),
                      "stty -g > before.stty; sh -c 'echo $$ > door.pid; exec " + zaqreaderPath() +
                          "'; echo $? > door.status; stty -g > after.stty; sleep 30");
  ASSERT_TRUE(session.waitForScreen(continuePrompt)) << session.screen();
  kill(std::stoi(directory.read("door.pid")), SIGTERM);
  for (int wait = 0; wait < 100 && directory.read("after.stty").empty(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The door's last screen, printed after curses has closed, ends with the carrier loss.
  EXPECT_NE(session.screen().find("(**CARRIER DROPPED**)"), std::string::npos) << session.screen();
  EXPECT_EQ(directory.read("door.status"), "0\n");
  EXPECT_EQ(directory.read("after.stty"), directory.read("before.stty"));
  EXPECT_NE(directory.read("before.stty"), "");
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// A door directory on a file system of its own, full: a small tmpfs mounted over it
// and filled up. Needs the right to mount (root); unmounted again at the end.
class FullDirectory {
 public:
  explicit FullDirectory(const DoorDirectory& directory) : path_(directory.path().string()) {
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullDirectory() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  FullDirectory(const FullDirectory&) = delete;
  FullDirectory& operator=(const FullDirectory&) = delete;
  bool mounted() const { return mounted_; }
  // Writes a filler file until the disk refuses more.
  void fill() const {
    std::ofstream filler(path_ + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    for (int written = 0; written < 1024 && filler.write(block.data(), block.size()); ++written)
      filler.flush();
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

// A door directory that takes no file says the call log's first lost line on standard
// error, once; what follows it is returned.
std::string afterLostCallLogNote(const std::string& said, const std::string& reason) {
  EXPECT_EQ(said.rfind("zaqreader: ZAQREAD.LOG: " + reason + "; record lost: ", 0), 0u) << said;
  std::size_t end = said.find('\n');
  return end == std::string::npos ? "" : said.substr(end + 1);
}

// A failure that the door logs (DOOR.DEF ends after three items) with ERRORS.DOR a
// regular file and with the door directory on a full disk: the record is written in
// the first case; in the second the door ends all the same, without it, and says so
// on standard error.
TEST(FullDisk, TheLogRecordIsLostButTheDoorEndsAndSaysSo) {
  for (bool full : {false, true}) {
    SCOPED_TRACE(full ? "a full disk" : "ERRORS.DOR a regular file");
    DoorDirectory directory;
    std::optional<FullDirectory> disk;
    if (full) {
      disk.emplace(directory);
      if (!disk->mounted()) GTEST_SKIP() << "no right to mount a file system";
    }
    directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS"}));
    if (full) disk->fill();
    DoorDirectory elsewhere;  // for standard error, off the full disk
    DoorProcess door(directory, {}, DoorProcess::User::Same,
                     {"/dev/null", (elsewhere.path() / "door.stderr").string()});
    EXPECT_EQ(door.waitForExit(), 0);
    const std::string written = elsewhere.read("door.stderr");
    const std::string said = afterShortDoorDefNote(
        full ? afterLostCallLogNote(written, "No space left on device") : written);
    if (full) {
      EXPECT_EQ(directory.read("ERRORS.DOR"), "");
      EXPECT_EQ(
          said.rfind("zaqreader: ERRORS.DOR: No space left on device; record lost: Error > 62 ", 0),
          0u)
          << said;
    } else {
      EXPECT_EQ(directory.read("ERRORS.DOR").rfind("Error > 62 File >ZAQ Reader Date >", 0), 0u)
          << directory.read("ERRORS.DOR");
      EXPECT_EQ(said, "");
    }
  }
}

// The call log and ERRORS.DOR each end part-way into their last page when the disk
// fills: the records the door then appends do not fit, and nothing of them is left.
TEST(FullDisk, ARecordThatDoesNotFitLeavesNoPartOfItself) {
  DoorDirectory directory;
  FullDirectory disk(directory);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a file system";
  std::string earlier;
  while (earlier.size() < 4050)
    earlier += "EARLIER LINE\r\n";  // a few dozen bytes left in the page
  directory.write("ZAQREAD.LOG", earlier);
  directory.write("ERRORS.DOR", earlier);
  directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS"}));
  disk.fill();
  DoorDirectory elsewhere;
  DoorProcess door(directory, {}, DoorProcess::User::Same,
                   {"/dev/null", (elsewhere.path() / "door.stderr").string()});
  EXPECT_EQ(door.waitForExit(), 0);
  EXPECT_EQ(directory.read("ZAQREAD.LOG"), earlier);
  EXPECT_EQ(directory.read("ERRORS.DOR"), earlier);
  const std::string said = elsewhere.read("door.stderr");
  EXPECT_NE(said.find("zaqreader: ZAQREAD.LOG: No space left on device; record lost: "),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("zaqreader: ERRORS.DOR: No space left on device; record lost: Error > 62 "),
            std::string::npos)
      << said;
}

// A door directory that nobody may write: an ordinary call runs, and a failure to be
// logged ends the door without a log, since ERRORS.DOR cannot be made; the loss is
// said on standard error.
TEST(ReadOnlyDirectory, CallsRunAndALoggedFailureEndsWithoutTheLog) {
  DoorDirectory directory;
  CallerLine caller;
  caller.openToEveryone();
  prepareFiftyLineCall(directory, caller);
  const std::string path = directory.path().string();
  // The files may be written (a bulletin is opened as for an append), the directory not.
  for (const char* name : {"HEADLINE.ZAQ", "DOOR.DEF", "DOOR.SYS"})
    chmod((path + "/" + name).c_str(), 0666);
  chmod(path.c_str(), 0555);
  {
    DoorProcess door(directory, {}, DoorProcess::User::Nobody);
    playCall(caller);
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_NE(caller.received().find(farewell), std::string::npos) << caller.received();
  }
  chmod(path.c_str(), 0755);
  directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS"}));
  directory.write("door.stderr", "");
  chmod((path + "/door.stderr").c_str(), 0666);
  chmod(path.c_str(), 0555);
  DoorProcess door(directory, {}, DoorProcess::User::Nobody, {"/dev/null", "door.stderr"});
  EXPECT_EQ(door.waitForExit(), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
  chmod(path.c_str(), 0700);
  const std::string said = afterShortDoorDefNote(
      afterLostCallLogNote(directory.read("door.stderr"), "Permission denied"));
  EXPECT_EQ(said.rfind("zaqreader: ERRORS.DOR: Permission denied; record lost: Error > 62 ", 0), 0u)
      << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

// Choosing a bulletin that is a directory shows the access error, and the caller goes
// on at the menu.
TEST(BulletinIsADirectory, ShowsTheErrorAndGoesBackToTheMenu) {
  DoorDirectory directory;
  CallerLine caller;
  prepareFiftyLineCall(directory, caller);
  std::filesystem::remove(directory.path() / "HEADLINE.ZAQ");
  std::filesystem::create_directory(directory.path() / "HEADLINE.ZAQ");
  DoorProcess door(directory, {});
  playCall(caller);
  EXPECT_EQ(door.waitForExit(), 0);
  const std::string& seen = caller.received();
  const std::size_t error = seen.find("PATH/FILE ACCESS ERROR");
  ASSERT_NE(error, std::string::npos) << seen;
  EXPECT_NE(seen.find(choicePrompt, error), std::string::npos) << seen;
  EXPECT_NE(seen.find(farewell, error), std::string::npos) << seen;
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// A 1 GiB bulletin (50 lines, then a hole of zero bytes: one line cut at 64 KiB) shown
// to its end; the door reads it piece by piece, so it never holds more than a line.
TEST(HugeBulletin, IsShownToTheEndWithoutBeingHeldInMemory) {
  DoorDirectory directory;
  CallerLine caller;
  prepareFiftyLineCall(directory, caller);
  std::filesystem::resize_file(directory.path() / "HEADLINE.ZAQ", 1ull << 30);
  DoorProcess door(directory, {});
  long peakKib = 0;
  int menus = 0;
  for (;;) {
    int seen = caller.waitForAny({continuePrompt, choicePrompt, farewell}, 60);
    std::ifstream status("/proc/" + std::to_string(door.pid()) + "/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmHWM:", 0) == 0) peakKib = std::stol(line.substr(6));
    if (seen == 0)
      caller.type("C\r");
    else if (seen == 1)
      caller.type(++menus == 1 ? "1\r" : "20\r");
    else
      break;
  }
  EXPECT_EQ(door.waitForExit(), 0);
  EXPECT_NE(caller.received().find("HEADLINE LINE 50"), std::string::npos);
  EXPECT_NE(caller.received().find(farewell), std::string::npos);
  EXPECT_EQ(menus, 2);
  // Far below the file's size; the sanitizers' own memory is most of it.
  EXPECT_LT(peakKib, 256 * 1024);
}

// Drop files (and DOOR.DEF itself) of random bytes: whatever set-up makes of them,
// the door ends without a crash or a sanitizer finding once the caller hangs up.
TEST(RandomDropFiles, EndTheDoorCleanly) {
  std::mt19937 random(20261223);
  for (const std::string name :
       {"DOOR.SYS", "CALLINFO.BBS", "DORINFO1.DEF", "MESSAGES", "DOOR.DEF"}) {
    for (int sample = 0; sample < 4; ++sample) {
      SCOPED_TRACE(name + " sample " + std::to_string(sample));
      DoorDirectory directory;
      CallerLine caller;
      directory.write("HEADLINE.ZAQ", bulletin(3));
      directory.write("DOOR.DEF",
                      doorDef(name == "DOOR.DEF" ? "DOOR.SYS" : name, caller.devicePath()));
      std::string bytes(64 + random() % 4000, '\0');
      for (char& byte : bytes) byte = static_cast<char>(random());
      // Every other sample has line ends, so that set-up reads further into the file.
      if (sample % 2)
        for (std::size_t at = 0; at < bytes.size(); at += 1 + random() % 40) bytes[at] = '\n';
      directory.write(name, bytes);
      if (name == "DOOR.DEF") directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
      DoorProcess door(directory, {"1"});
      // Up to the title, or until set-up has ended the door, within a second.
      for (int step = 0; step < 50 && door.running() && !caller.waitFor(continuePrompt, 0.02);
           ++step) {
      }
      caller.hangUp();
      EXPECT_EQ(door.waitForExit(), 0);
    }
  }
}

// A drop file that makes the call local (speed 0) while the door has no terminal of
// its own: no key can ever come, so the call ends at its first prompt instead of
// holding the node for good.
TEST(LocalCallWithoutATerminal, EndsAtItsFirstPrompt) {
  DoorDirectory directory;
  CallerLine caller;
  directory.write("DOOR.DEF", doorDef("DORINFO1.DEF", caller.devicePath()));
  directory.write("DORINFO1.DEF", dosLines({"TEST BBS", "PAT", "JONES", "COM1", "0 BAUD,N,8,1", "0",
                                            "ANN", "LEE", "TOWN", "2", "0", "30"}));
  DoorProcess door(directory, {});
  EXPECT_EQ(door.waitForExit(), 0);
  EXPECT_FALSE(caller.waitFor("P", 0.2));  // a local call sends nothing to the line
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// The line takes no bytes at all (output held by flow control): after the send
// time-out (2 seconds here, 30 by default) without progress the send fails with DEVICE
// TIMEOUT; the trap's message cannot be sent either, and that ends the door.
TEST(LineTakesNoBytes, EndsTheDoorAfterTheSendTimeOut) {
  DoorDirectory directory;
  CallerLine caller;
  prepareFiftyLineCall(directory, caller);
  DoorProcess door(directory, {"--send-timeout", "2"});
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.stopAcceptingBytes();
  caller.type("1\r");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(door.waitForExit(60), 0);
  // Two time-outs of 2 seconds, far below the default's one of 30.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

}  // namespace
}  // namespace zaq::e2e
