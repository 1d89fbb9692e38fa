// Files in the door directory that are not what the door expects, as a careless sysop
// or someone with write access to the directory might leave them: a FIFO, a device or
// an endless line where a bulletin or DOOR.DEF should be, and symbolic links where the
// door writes. The door must never hang on them, never write through a link, end at
// one SIGHUP with status 0, and say on standard error when a log record is lost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "e2e/door_process.h"

namespace zaq::e2e {
namespace {

namespace fs = std::filesystem;

// Title, then bulletin 1.
void chooseHeadlines(CallerLine& caller) {
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("1\r");
}

// A bulletin that is a FIFO (nobody at its other end, so an open would wait for good)
// or a link to /dev/zero gets the access error and its page prompt; one SIGHUP there
// ends the call.
TEST(BulletinNotARegularFile, ShowsTheAccessErrorAndEndsAtOneSighup) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a link to /dev/zero");
    DoorDirectory directory;
    CallerLine caller;
    prepareCall(directory, caller);
    if (fifo)
      ASSERT_EQ(mkfifo((directory.path() / "HEADLINE.ZAQ").c_str(), 0666), 0);
    else
      fs::create_symlink("/dev/zero", directory.path() / "HEADLINE.ZAQ");
    DoorProcess door(directory, {});
    chooseHeadlines(caller);
    ASSERT_TRUE(caller.waitFor("PATH/FILE ACCESS ERROR")) << caller.received();
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
    door.signal(SIGHUP);
    EXPECT_EQ(door.waitForExit(5), 0);
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
    EXPECT_EQ(fifo, fs::is_fifo(directory.path() / "HEADLINE.ZAQ"));
  }
}

// A bulletin whose first line never ends within any time the caller would wait: a
// 1 TiB hole, read in pieces with the door's checks between them. One SIGHUP while it
// is being scanned ends the call at once, as at any other moment.
TEST(BulletinWithAnEndlessLine, EndsAtOneSighupWhileItIsScanned) {
  DoorDirectory directory;
  CallerLine caller;
  prepareCall(directory, caller);
  directory.write("HEADLINE.ZAQ", "");
  fs::resize_file(directory.path() / "HEADLINE.ZAQ", 1ull << 40);
  DoorProcess door(directory, {});
  chooseHeadlines(caller);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(door.running()) << "the scan of the hole has already ended";
  door.signal(SIGHUP);
  EXPECT_EQ(door.waitForExit(5), 0);
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

// DOOR.DEF or the drop file a FIFO with nobody at its other end: start-up refuses it
// at once with the message for that file and the door ends by itself, status 0.
TEST(SetUpFileIsAFifo, IsRefusedAndTheDoorEndsByItself) {
  for (const char* name : {"DOOR.DEF", "DOOR.SYS"}) {
    SCOPED_TRACE(name);
    DoorDirectory directory;
    CallerLine caller;
    prepareCall(directory, caller);
    fs::remove(directory.path() / name);
    ASSERT_EQ(mkfifo((directory.path() / name).c_str(), 0666), 0);
    DoorProcess door(directory, {});
    const int status = door.waitForExit(5);
    if (status < 0) door.signal(SIGHUP);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
  }
}

// A logged failure (DOOR.DEF ends after three items) with ERRORS.DOR a link to another
// file, or to a file that does not exist: nothing is appended to the one or creates the
// other, the link stays, and the lost record is one line on standard error.
TEST(ErrorsDorIsALink, NothingIsWrittenThroughItAndTheLossIsSaid) {
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a file");
    DoorDirectory directory;
    directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS"}));
    directory.write("victim.txt", "kept\n");
    fs::create_symlink(dangling ? "made.txt" : "victim.txt", directory.path() / "ERRORS.DOR");
    DoorProcess door(directory, {}, DoorProcess::User::Same, {"/dev/null", "door.stderr"});
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_TRUE(fs::is_symlink(directory.path() / "ERRORS.DOR"));
    EXPECT_EQ(directory.read("victim.txt"), "kept\n");
    EXPECT_FALSE(directory.exists("made.txt"));
    const std::string said = afterShortDoorDefNote(directory.read("door.stderr"));
    EXPECT_EQ(said.rfind("zaqreader: ERRORS.DOR: ", 0), 0u) << said;
    EXPECT_NE(said.find("; record lost: Error > 62 File >ZAQ Reader Date >"), std::string::npos)
        << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
  }
}

// A bulletin that is a link is read through, and left as it is; a link to nothing is
// the file-not-found error, and nothing is created at its end.
TEST(BulletinIsALink, IsReadThroughAndNothingIsCreatedThroughIt) {
  for (bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "a link to nothing" : "a link to a file");
    DoorDirectory directory;
    CallerLine caller;
    prepareCall(directory, caller);
    const std::string news = dosLines(numberedLines("LINKED", 3));
    if (!dangling) directory.write("news.txt", news);
    fs::create_symlink("news.txt", directory.path() / "HEADLINE.ZAQ");
    DoorProcess door(directory, {});
    chooseHeadlines(caller);
    ASSERT_TRUE(caller.waitFor(dangling ? "FILE NOT FOUND" : "LINKED LINE 3")) << caller.received();
    ASSERT_TRUE(caller.waitFor(continuePrompt))
        << caller.received();  // the error's, or the last page's
    caller.type("C\r");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
    caller.type("20\r");
    ASSERT_TRUE(caller.waitFor(farewell)) << caller.received();
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_TRUE(fs::is_symlink(directory.path() / "HEADLINE.ZAQ"));
    EXPECT_EQ(directory.exists("news.txt"), !dangling);
    if (!dangling) {
      EXPECT_EQ(directory.read("news.txt"), news);
    }
  }
}

// A door on a STDIO line whose standard error is the caller's line too, as a BBS that
// hands the caller's connection over as all three descriptors does: the note of a lost
// record is not sent to the caller. With standard error elsewhere it is written there.
TEST(LostRecordNote, NeverGoesDownTheCallersLine) {
  for (bool onTheLine : {true, false}) {
    SCOPED_TRACE(onTheLine ? "standard error on the line" : "standard error to a file");
    DoorDirectory directory;
    CallerLine caller;
    directory.write("DOOR.DEF", dosLines({"Pat", "Jones", "DOOR.SYS", "STDIO"}));
    fs::create_symlink("elsewhere.txt", directory.path() / "ERRORS.DOR");
    DoorProcess door(directory, {}, DoorProcess::User::Same,
                     {caller.devicePath(), onTheLine ? caller.devicePath() : "door.stderr"});
    EXPECT_EQ(door.waitForExit(), 0);
    caller.waitFor("never sent", 0.3);
    EXPECT_EQ(caller.received().find("zaqreader"), std::string::npos) << caller.received();
    if (!onTheLine) {
      EXPECT_NE(directory.read("door.stderr").find("record lost: Error > 62"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace zaq::e2e
