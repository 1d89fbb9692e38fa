// Each caller's news as callers meet it: whole door calls on a pseudo-terminal, with
// zaqnews runs between them. What came in since the last call is tagged NEW and
// counted in the menu, the new list reads it all, a page's items are read once the
// page is on the screen, callers are told apart by name and record number, and a store
// that cannot take marks leaves the call going and one line in the call log.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <set>

#include "e2e/door_process.h"
#include "e2e/news_support.h"
#include "files/news_store.h"

namespace zaq::e2e {
namespace {

using news_test::TestItem;

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t found = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++found;
  return found;
}

// A PCBoard DOOR.SYS with the user's record number on line 26; without colour when
// `colour` is false (the door then asks, and the tests answer N).
std::string dropFile(const std::string& name, const std::string& record, bool colour = true) {
  std::vector<std::string> lines(31, "");
  lines[1] = "2400";
  lines[2] = "8";
  lines[9] = name;
  lines[19] = colour ? "GR" : "NG";
  lines[25] = record;
  return dosLines(lines);
}

std::vector<TestItem> stories(const std::string& title, int from, int to, int hoursOld) {
  std::vector<TestItem> items;
  for (int i = from; i <= to; ++i)
    items.push_back({title + " " + std::to_string(i),
                     "http://example.org/" + title + std::to_string(i),
                     "The summary of " + title + " " + std::to_string(i) +
                         ", long enough to take a second line of the screen when it is wrapped "
                         "at a blank.",
                     news_test::hoursAgo(hoursOld + i)});
  return items;
}

// The menu's count for the category on that row, as the caller's terminal gets it.
std::string countAt(int row, int number) {
  std::string text = std::to_string(number);
  return "\x1b[" + std::to_string(row) + ";10H" + std::string(4 - text.size(), ' ') + text;
}
std::string anyCountAt(int row) { return "\x1b[" + std::to_string(row) + ";10H"; }
const std::string newItemsEntry = "\x1b[15;42H21) ALL NEW ITEMS    ";

class NewsMarksCall : public ::testing::Test {
 protected:
  // HEADLINE.ZAQ and NEWS.ZAQ from two feed files, and a zaqnews run.
  void importFeeds(const std::vector<TestItem>& headlines, const std::vector<TestItem>& news) {
    door.write("headlines.xml", news_test::rssFeed("Desk", headlines));
    door.write("news.xml", news_test::rssFeed("Wire", news));
    door.write("NEWS.DEF", "HEADLINE.ZAQ file://" + (door.path() / "headlines.xml").string() +
                               " days=0\nNEWS.ZAQ file://" + (door.path() / "news.xml").string() +
                               " days=0\n");
    news_test::NewsRun run = news_test::runZaqnews(door.path(), {});
    ASSERT_EQ(run.status, 0) << run.err;
  }
  std::filesystem::path store() const { return door.path() / newsStoreName; }
  DoorDirectory door;
};

// One call on its own line: the caller's side, from the title to the menu.
struct Call {
  Call(const DoorDirectory& door, const std::string& name, const std::string& record,
       bool colour = true, std::vector<std::string> arguments = {}) {
    arguments.insert(arguments.end(), {"--line", caller.devicePath()});
    door.write("DOOR.SYS", dropFile(name, record, colour));
    process = std::make_unique<DoorProcess>(door, arguments);
    if (!colour) {
      EXPECT_TRUE(caller.waitFor("Use COLOR (Y/N)? ")) << caller.received();
      caller.type("N\r");
    }
    EXPECT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
    caller.type("C\r");
  }
  // What arrives until `text` does.
  std::string until(const std::string& text) {
    std::size_t from = caller.received().size();
    EXPECT_TRUE(caller.waitFor(text)) << caller.received().substr(from);
    return caller.received().substr(from);
  }
  std::string menu() { return until(choicePrompt); }
  // Chooses at the menu and pages the view with C to its end: every page's text. The
  // menu that follows is left in `menuAfter`.
  std::string readAll(const std::string& choice) {
    caller.type(choice + "\r");
    std::string pages;
    for (;;) {
      std::size_t from = caller.received().size();
      int which = caller.waitForAny({" - (C)ontinue", choicePrompt});
      EXPECT_GE(which, 0) << caller.received().substr(from);
      if (which != 0) {
        menuAfter = caller.received().substr(from);
        return pages;
      }
      pages += caller.received().substr(from);
      caller.type("C\r");
    }
  }
  void leave() {
    caller.type("20\r");
    EXPECT_EQ(process->waitForExit(), 0);
  }
  CallerLine caller;
  std::unique_ptr<DoorProcess> process;
  std::string menuAfter;
};

TEST_F(NewsMarksCall, ASecondCallShowsWhatCameInSinceTheFirstAsNew) {
  door.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/null"));
  // Three headlines of today; the news of three weeks ago counts as read at a first call.
  importFeeds(stories("Story", 1, 3, 0), stories("Old", 1, 2, 21 * 24));
  {
    Call call(door, "JOHN SMITH", "7");
    std::string menu = call.menu();
    EXPECT_NE(menu.find(countAt(3, 3)), std::string::npos) << menu;
    EXPECT_EQ(menu.find(anyCountAt(4)), std::string::npos) << menu;
    EXPECT_NE(menu.find(newItemsEntry), std::string::npos) << menu;
    std::string list = call.readAll("1");
    EXPECT_NE(list.find("HEADLINES - 3 items, 3 new - fetched"), std::string::npos) << list;
    EXPECT_EQ(count(list, "NEW"), 3u) << list;
    EXPECT_EQ(call.menuAfter.find(anyCountAt(3)), std::string::npos) << call.menuAfter;
    call.leave();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  std::vector<TestItem> headlines = stories("Fresh", 1, 2, -1);  // one and two hours old
  for (const TestItem& item : stories("Story", 1, 3, 0)) headlines.push_back(item);
  importFeeds(headlines, stories("Old", 1, 2, 21 * 24));
  {
    Call call(door, "JOHN SMITH", "7");
    std::string menu = call.menu();
    EXPECT_NE(menu.find(countAt(3, 2)), std::string::npos) << menu;
    EXPECT_EQ(menu.find(anyCountAt(4)), std::string::npos) << menu;
    // The new list: the two, newest first, each with its category; marking is offered.
    std::string list = call.readAll("21");
    EXPECT_NE(list.find("ALL NEW ITEMS - 2 items"), std::string::npos) << list;
    const std::size_t first = list.find("Fresh 1"), second = list.find("Fresh 2");
    ASSERT_NE(first, std::string::npos) << list;
    ASSERT_NE(second, std::string::npos) << list;
    EXPECT_LT(first, second);
    EXPECT_EQ(count(list, "HEADLINES - Desk - "), 2u) << list;
    EXPECT_EQ(list.find("Story"), std::string::npos) << list;
    EXPECT_NE(list.find("(M)ark all read"), std::string::npos) << list;
    // After it nothing is new.
    EXPECT_EQ(call.menuAfter.find(anyCountAt(3)), std::string::npos) << call.menuAfter;
    std::string again = call.readAll("1");
    EXPECT_EQ(count(again, "NEW"), 0u) << again;
    EXPECT_NE(again.find("HEADLINES - 5 items - fetched"), std::string::npos) << again;
    call.leave();
  }
  KnownCallers known = readKnownCallers(store().string());
  ASSERT_EQ(known.callers.size(), 1u);
  EXPECT_EQ(known.callers[0].name, "JOHN SMITH");
  EXPECT_EQ(known.callers[0].userRecord, "7");
  // No item or title of what the caller read reaches the call log.
  const std::string log = door.read("ZAQREAD.LOG");
  EXPECT_EQ(log.find("Story"), std::string::npos) << log;
  EXPECT_EQ(log.find("marks"), std::string::npos) << log;
}

// The numbers of the items "N. Story N" on these pages, and of those tagged NEW.
std::set<int> itemsOn(const std::string& pages, bool tagged) {
  std::set<int> found;
  for (int i = 1; i <= 12; ++i) {
    const std::string n = std::to_string(i);
    if (pages.find(n + (tagged ? ". NEW Story " : ". Story ") + n + "\r") != std::string::npos)
      found.insert(i);
  }
  return found;
}

TEST_F(NewsMarksCall, AHangUpInTheMiddleOfABulletinKeepsThePagesShownRead) {
  door.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/null"));
  importFeeds(stories("Story", 1, 12, 0), {});
  std::set<int> shown;
  {
    Call call(door, "JOHN SMITH", "7", false);
    call.menu();
    call.caller.type("1\r");
    std::string pages = call.until("page 1 of ");
    call.caller.type("C\r");
    pages += call.until("page 2 of ");
    shown = itemsOn(pages, true);
    call.caller.hangUp();
    EXPECT_EQ(call.process->waitForExit(), 0);
  }
  ASSERT_GE(shown.size(), 4u);
  ASSERT_LT(shown.size(), 12u);
  Call call(door, "JOHN SMITH", "7", false);
  std::string menu = call.menu();
  EXPECT_NE(menu.find(countAt(3, 12 - static_cast<int>(shown.size()))), std::string::npos) << menu;
  std::string pages = call.readAll("1");
  for (int i = 1; i <= 12; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(itemsOn(pages, true).count(i), shown.count(i) ? 0u : 1u);
    EXPECT_EQ(itemsOn(pages, false).count(i), shown.count(i) ? 1u : 0u);
  }
  call.leave();
}

TEST_F(NewsMarksCall, CallersAreToldApartByNameAndRecordNumber) {
  door.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/null"));
  importFeeds(stories("Story", 1, 3, 0), {});
  {
    Call call(door, "JOHN SMITH", "7");
    call.menu();
    call.readAll("1");
    call.leave();
  }
  struct Case {
    std::string name, record;
    bool sameCaller;
  };
  for (const Case& c : {Case{"john smith  ", "7", true},  // letter case and blanks do not count
                        Case{"MARY JONES", "7", false},   // a deleted user's number reused
                        Case{"JOHN SMYTHE", "7", false},  // renamed: starts afresh
                        Case{"JOHN SMITH", "8", false}}) {
    SCOPED_TRACE(c.name + "#" + c.record);
    Call call(door, c.name, c.record);
    std::string menu = call.menu();
    EXPECT_EQ(menu.find(countAt(3, 3)) == std::string::npos, c.sameCaller) << menu;
    call.leave();
  }

  // The same name on two nodes at once: what one reads, the other's next menu knows.
  Call first(door, "ANN LEE", "5");
  Call second(door, "ANN LEE", "5");
  EXPECT_NE(first.menu().find(countAt(3, 3)), std::string::npos);
  EXPECT_NE(second.menu().find(countAt(3, 3)), std::string::npos);
  first.readAll("1");
  second.caller.type("2\r");  // an empty bulletin, then the menu again
  ASSERT_TRUE(second.caller.waitFor(continuePrompt)) << second.caller.received();
  second.caller.type("C\r");
  std::string menu = second.menu();
  EXPECT_EQ(menu.find(anyCountAt(3)), std::string::npos) << menu;
  first.leave();
  second.leave();
}

// Another program holds the store's write lock: a door keeps no marks and says so once,
// and the call goes on with the view; a lock taken in the middle of a call keeps the
// pages shown meanwhile in the door, which writes them with the next page.
TEST_F(NewsMarksCall, AStoreLockedByALongTransactionLeavesTheCallGoing) {
  door.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/null"));
  importFeeds(stories("Story", 1, 12, 0), {});
  sqlite3* opened = nullptr;
  ASSERT_EQ(sqlite3_open(store().c_str(), &opened), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> held(opened, sqlite3_close);
  auto lock = [&held] {
    ASSERT_EQ(sqlite3_exec(held.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  };
  auto unlock = [&held] {
    ASSERT_EQ(sqlite3_exec(held.get(), "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  };
  lock();
  {
    Call call(door, "JOHN SMITH", "7", false);
    std::string menu = call.menu();
    EXPECT_EQ(menu.find(anyCountAt(3)), std::string::npos) << menu;
    EXPECT_EQ(menu.find("21) ALL NEW"), std::string::npos) << menu;
    std::string pages = call.readAll("1");
    EXPECT_NE(pages.find("HEADLINES - 12 items - fetched"), std::string::npos) << pages;
    EXPECT_TRUE(itemsOn(pages, true).empty());
    call.readAll("1");
    call.leave();
  }
  std::string log = door.read("ZAQREAD.LOG");
  EXPECT_EQ(count(log, "news marks not kept: "), 1u) << log;
  EXPECT_NE(log.find("ZAQNEWS.DB: database is locked"), std::string::npos) << log;
  unlock();

  std::set<int> shown;
  {
    Call call(door, "JOHN SMITH", "7", false);
    call.menu();
    lock();
    call.caller.type("1\r");
    std::string pages = call.until("page 1 of ");
    call.caller.type("P\r");  // the same page again: still locked
    pages += call.until("page 1 of ");
    unlock();
    call.caller.type("C\r");
    pages += call.until("page 2 of ");
    shown = itemsOn(pages, true);
    call.caller.type("Q\r");
    call.menu();
    call.leave();
  }
  log = door.read("ZAQREAD.LOG");
  EXPECT_EQ(count(log, "news marks not written: "), 1u) << log;
  ASSERT_GE(shown.size(), 4u);
  Call call(door, "JOHN SMITH", "7", false);
  std::string menu = call.menu();
  EXPECT_NE(menu.find(countAt(3, 12 - static_cast<int>(shown.size()))), std::string::npos) << menu;
  call.leave();
}

// What a sysop runs in the door directory: the exit status, and what it printed on
// standard output and standard error, one text.
int sysop(const DoorDirectory& door, const std::vector<std::string>& words, std::string& said) {
  door.write("sysop.out", "");
  door.write("sysop.err", "");
  DoorProcess process(door, words, DoorProcess::User::Same, {"sysop.out", "sysop.err"});
  int status = process.waitForExit();
  said = door.read("sysop.out") + door.read("sysop.err");
  return status;
}

TEST_F(NewsMarksCall, TheSysopListsTheCallersForgetsOneAndChecksTheStore) {
  door.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/null"));
  std::string said;
  EXPECT_EQ(sysop(door, {"--callers"}, said), 1);
  EXPECT_NE(said.find("no news store ZAQNEWS.DB in the door directory"), std::string::npos) << said;
  importFeeds(stories("Story", 1, 3, 0), {});
  EXPECT_EQ(sysop(door, {"--callers"}, said), 0);
  EXPECT_NE(said.find("keeps no caller's news marks yet"), std::string::npos) << said;
  for (const char* name : {"John Smith", "MARY JONES"}) {
    Call call(door, name, "7");
    call.menu();
    call.readAll("1");
    call.leave();
  }
  EXPECT_EQ(sysop(door, {"--callers"}, said), 0);
  EXPECT_NE(said.find("NAME"), std::string::npos) << said;
  const std::size_t john = said.find("John Smith "), mary = said.find("MARY JONES ");
  ASSERT_NE(john, std::string::npos) << said;
  ASSERT_NE(mary, std::string::npos) << said;
  EXPECT_LT(john, mary);
  EXPECT_NE(said.find(" 7 "), std::string::npos) << said;

  EXPECT_EQ(sysop(door, {"--forget-caller", "JOHN SMITH"}, said), 0);
  EXPECT_NE(said.find("Forgot \"JOHN SMITH\": 1 caller"), std::string::npos) << said;
  EXPECT_EQ(sysop(door, {"--callers"}, said), 0);
  EXPECT_EQ(said.find("John Smith"), std::string::npos) << said;
  EXPECT_EQ(sysop(door, {"--forget-caller", "John Smith"}, said), 1);
  EXPECT_NE(said.find("knows no caller named \"John Smith\""), std::string::npos) << said;
  // Forgotten, John is new again: today's items are his to read.
  {
    Call call(door, "John Smith", "7");
    EXPECT_NE(call.menu().find(countAt(3, 3)), std::string::npos);
    call.leave();
  }

  EXPECT_EQ(sysop(door, {"--check"}, said), 1);  // the tests' DOOR.DEF names no real line
  EXPECT_NE(said.find("ok       news store ZAQNEWS.DB: can be read and written"), std::string::npos)
      << said;
  chmod((door.path() / newsStoreName).c_str(), 0664);
  sysop(door, {"--check"}, said);
  EXPECT_NE(said.find("note     news store ZAQNEWS.DB: others may read it"), std::string::npos)
      << said;
}

// At the new list's end the caller may mark everything read: items that came in while
// the list was read too, which C leaves new.
TEST_F(NewsMarksCall, TheNewListsEndMarksEverythingReadOnAsking) {
  door.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/null"));
  for (const char* answer : {"C", "M"}) {
    SCOPED_TRACE(answer);
    std::filesystem::remove(store());
    importFeeds(stories("Story", 1, 3, 0), {});
    Call call(door, "JOHN SMITH", "7", false);
    call.menu();
    call.caller.type("21\r");
    ASSERT_TRUE(
        call.caller.waitFor("page 1 of 1 - (C)ontinue (P)revious (M)ark all read (Q)uit "
                            "or item 1-3: "))
        << call.caller.received();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    std::vector<TestItem> more = stories("Fresh", 1, 2, -1);
    for (const TestItem& item : stories("Story", 1, 3, 0)) more.push_back(item);
    importFeeds(more, {});
    call.caller.type(std::string(answer) + "\r");
    std::string menu = call.menu();
    EXPECT_EQ(menu.find(countAt(3, 2)) != std::string::npos, answer == std::string("C")) << menu;
    call.leave();
  }
}

}  // namespace
}  // namespace zaq::e2e
