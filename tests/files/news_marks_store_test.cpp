// The callers' marks in the news store: who a caller is, what a door writes and reads
// back in one snapshot, the upgrade of a store of schema 1 by either program, the
// store's mode, what zaqnews forgets, and the sysop's list and forgetting.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "files/news_store.h"
#include "support/door_directory.h"

namespace zaq {
namespace {

StoredItem item(const std::string& id) {
  return {.id = id,
          .title = "Title of " + id,
          .source = "Desk",
          .published = 1'798'120'800,
          .firstSeen = 100,
          .summary = "",
          .fullText = "",
          .link = ""};
}

StoredBulletin bulletin(const std::string& name, std::vector<StoredItem> items) {
  return {.name = name,
          .fetchedAt = 500,
          .fileSize = 1,
          .fileModifiedNs = 2,
          .items = std::move(items)};
}

void onStore(const std::string& path, const std::string& sql) {
  sqlite3* opened = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &opened), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db.get());
}

class NewsMarksStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("a"), item("b")}),
                                      bulletin("NEWS.ZAQ", {item("n")})}),
              "");
  }
  std::string path() const { return (door.path() / newsStoreName).string(); }
  CallerMarks caller(const std::string& name, const std::string& record, std::int64_t now) {
    CallerMarksOpen opened = openCallerMarks(path(), {name, record}, now);
    EXPECT_EQ(opened.problem, "");
    return opened.caller.value_or(CallerMarks{});
  }
  DoorDirectory door;
};

TEST_F(NewsMarksStore, ACallerIsTheNameCaseBlindAndTrimmedWithTheRecordNumber) {
  const std::int64_t now = std::time(nullptr);
  const CallerMarks john = caller("JOHN SMITH   ", "7", now - 100);
  EXPECT_EQ(john.firstCall, now - 100);
  struct Case {
    std::string name, record;
    bool same;
  };
  for (const Case& c : {Case{"john smith", "7", true}, Case{"  John Smith ", "7", true},
                        Case{"MARY JONES", "7", false},   // the number of a deleted user
                        Case{"JOHN SMYTHE", "7", false},  // renamed: a caller anew
                        Case{"JOHN SMITH", "8", false}, Case{"JOHN  SMITH", "7", false}}) {
    SCOPED_TRACE(c.name + "#" + c.record);
    const CallerMarks other = caller(c.name, c.record, now);
    EXPECT_EQ(other.caller == john.caller, c.same);
    EXPECT_EQ(other.firstCall, c.same ? now - 100 : now);
  }
}

TEST_F(NewsMarksStore, MarksAreReadBackInOneSnapshotWithTheItems) {
  const std::int64_t now = std::time(nullptr);
  const CallerMarks john = caller("JOHN SMITH", "7", now);
  const CallerMarks mary = caller("MARY JONES", "", now);
  ASSERT_EQ(writeMarks(path(), john.caller, {"b", "n"}), "");
  ASSERT_EQ(writeMarks(path(), john.caller, {"b"}), "");  // twice is once
  NewsIndexRead index = readNewsIndex(path(), john.caller);
  ASSERT_EQ(index.problem, "");
  EXPECT_EQ(index.marked, (std::vector<std::string>{"b", "n"}));
  ASSERT_EQ(index.bulletins.size(), 2u);
  auto headlines = std::find_if(index.bulletins.begin(), index.bulletins.end(),
                                [](const StoredBulletin& b) { return b.name == "HEADLINE.ZAQ"; });
  ASSERT_NE(headlines, index.bulletins.end());
  ASSERT_EQ(headlines->items.size(), 2u);
  EXPECT_EQ(headlines->items[0].id, "a");
  EXPECT_EQ(headlines->items[0].published, 1'798'120'800);
  EXPECT_EQ(headlines->fileModifiedNs, 2);
  EXPECT_TRUE(readNewsIndex(path(), mary.caller).marked.empty());

  // zaqnews drops the marks of items no bulletin holds any more, and keeps the rest.
  ASSERT_EQ(writeNewsStore(path(), {bulletin("NEWS.ZAQ", {item("m")})}), "");
  EXPECT_EQ(readNewsIndex(path(), john.caller).marked, std::vector<std::string>{"b"});
}

TEST_F(NewsMarksStore, ZaqnewsForgetsCallersUnseenForAYear) {
  const std::int64_t now = std::time(nullptr);
  const CallerMarks old = caller("OLD TIMER", "1", now - forgetCallersAfter - daySeconds);
  const CallerMarks recent = caller("NEW COMER", "2", now - forgetCallersAfter + daySeconds);
  ASSERT_EQ(writeMarks(path(), old.caller, {"a"}), "");
  ASSERT_EQ(writeMarks(path(), recent.caller, {"a"}), "");
  ASSERT_EQ(writeNewsStore(path(), {bulletin("NEWS.ZAQ", {item("n")})}), "");
  KnownCallers known = readKnownCallers(path());
  ASSERT_EQ(known.problem, "");
  ASSERT_EQ(known.callers.size(), 1u);
  EXPECT_EQ(known.callers[0].name, "NEW COMER");
  EXPECT_EQ(known.callers[0].marks, 1);
  EXPECT_TRUE(readNewsIndex(path(), old.caller).marked.empty());
}

TEST_F(NewsMarksStore, TheSysopListsAndForgetsCallers) {
  const CallerMarks john7 = caller("John Smith", "7", 1000);
  const CallerMarks john9 = caller("JOHN SMITH", "9", 2000);
  caller("Mary Jones", "3", 3000);
  ASSERT_EQ(writeMarks(path(), john7.caller, {"a", "b"}), "");
  KnownCallers known = readKnownCallers(path());
  ASSERT_EQ(known.callers.size(), 3u);
  EXPECT_EQ(known.callers[0].name, "John Smith");
  EXPECT_EQ(known.callers[0].userRecord, "7");
  EXPECT_EQ(known.callers[0].lastCall, 1000);
  EXPECT_EQ(known.callers[0].marks, 2);
  EXPECT_EQ(known.callers[2].name, "Mary Jones");

  Forgotten forgotten = forgetCaller(path(), " john smith ");
  EXPECT_EQ(forgotten.problem, "");
  EXPECT_EQ(forgotten.callers, 2);  // whatever the record number
  known = readKnownCallers(path());
  ASSERT_EQ(known.callers.size(), 1u);
  EXPECT_EQ(known.callers[0].name, "Mary Jones");
  EXPECT_TRUE(readNewsIndex(path(), john7.caller).marked.empty());
  EXPECT_TRUE(readNewsIndex(path(), john9.caller).marked.empty());
  EXPECT_EQ(forgetCaller(path(), "NOBODY").callers, 0);
}

TEST_F(NewsMarksStore, EitherProgramAddsTheMarksToAStoreOfSchemaOne) {
  const std::string schemaOne = "DROP TABLE callers; DROP TABLE marks; PRAGMA user_version = 1";
  onStore(path(), schemaOne);
  EXPECT_TRUE(readKnownCallers(path()).callers.empty());
  NewsIndexRead before = readNewsIndex(path(), 1);
  EXPECT_EQ(before.problem, "");
  EXPECT_EQ(before.bulletins.size(), 2u);
  // The door, finding schema 1, adds the tables and keeps marks at once.
  const CallerMarks john = caller("JOHN SMITH", "7", 1000);
  EXPECT_EQ(writeMarks(path(), john.caller, {"a"}), "");
  EXPECT_EQ(readNewsIndex(path(), john.caller).marked, std::vector<std::string>{"a"});
  // zaqnews does the same, and takes away others' access that schema 1 allowed.
  onStore(path(), schemaOne);
  chmod(path().c_str(), 0644);
  ASSERT_EQ(writeNewsStore(path(), {bulletin("NEWS.ZAQ", {item("n")})}), "");
  struct stat status {};
  ASSERT_EQ(stat(path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(readKnownCallers(path()).problem, "");
}

TEST_F(NewsMarksStore, ANewStoreIsTheOwnersAndTheGroupsOnly) {
  std::filesystem::remove(path());
  const mode_t before = umask(0);  // even with no umask at all
  const std::string written = writeNewsStore(path(), {bulletin("NEWS.ZAQ", {item("n")})});
  umask(before);
  ASSERT_EQ(written, "");
  for (const std::string& file : {path(), path() + "-wal", path() + "-shm"}) {
    struct stat status {};
    if (stat(file.c_str(), &status) != 0) continue;  // -wal and -shm come and go
    EXPECT_EQ(status.st_mode & 0777, 0660u) << file;
  }
}

// A store the door's user may read but not write (its -shm, which every reader of a
// WAL database maps, the exception): the door says why it keeps no marks; reading
// goes on. Run in a child as user nobody when the test runs as root.
TEST_F(NewsMarksStore, AReadOnlyStoreKeepsNoMarksAndStaysReadable) {
  const CallerMarks john = caller("JOHN SMITH", "7", std::time(nullptr));
  // An open connection keeps -wal and -shm, as a busy board's doors do.
  sqlite3* opened = nullptr;
  ASSERT_EQ(sqlite3_open(path().c_str(), &opened), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> held(opened, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(held.get(), "SELECT count(*) FROM items", nullptr, nullptr, nullptr),
            SQLITE_OK);
  chmod(door.path().c_str(), 0755);
  chmod(path().c_str(), 0644);
  chmod((path() + "-wal").c_str(), 0644);
  chmod((path() + "-shm").c_str(), 0666);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    if (geteuid() != 0) {
      std::string opened = openCallerMarks(path(), {"JOHN SMITH", "7"}, 2000).problem;
      if (opened.find("readonly") == std::string::npos) _exit(91);
      if (writeMarks(path(), john.caller, {"a"}).find("readonly") == std::string::npos) _exit(92);
      if (std::string read = readNewsIndex(path(), john.caller).problem; !read.empty()) {
        std::fprintf(stderr, "%s\n", read.c_str());
        _exit(93);
      }
      if (checkNewsStoreAccess(path()) != "can be read but not written") _exit(94);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(checkNewsStoreAccess(path()), "");
}

}  // namespace
}  // namespace zaq
