// The news store both ways: what zaqnews writes a door reads back, within the limits;
// a run keeps when each item was first seen; and every store that is not this one, or
// not of a schema this program knows, is refused by the writer and the reader alike.
#include "files/news_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>

#include "support/door_directory.h"

namespace zaq {
namespace {

// Each text field that varies is built from the id, so a test can tell which item it reads back:
// item("b") has the title "Title of b" and a link ending in "/b". The date is the same for all,
// and firstSeen is left to the caller because a second run must not overwrite it.
StoredItem item(const std::string& id, std::int64_t firstSeen = 100) {
  return {.id = id,
          .title = "Title of " + id,
          .source = "Desk",
          .published = 1'798'120'800,
          .firstSeen = firstSeen,
          .summary = "First paragraph.\nSecond paragraph.",
          .fullText = "",
          .link = "https://example.org/" + id};
}

// The file size, modification time and fetch time are fixed, distinct values, so a column read
// back into the wrong field shows in the first test.
StoredBulletin bulletin(const std::string& name, std::vector<StoredItem> items) {
  return {.name = name,
          .fetchedAt = 500,
          .fileSize = 1234,
          .fileModifiedNs = 987'654'321'000,
          .items = std::move(items)};
}

// SQL run on the store as another program would.
void onStore(const std::filesystem::path& path, const char* sql) {
  sqlite3* opened = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &opened), SQLITE_OK);
  // Owns the connection from here on, so it is closed even when the next ASSERT returns early.
  // That return leaves only this helper; the calling test goes on.
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
  ASSERT_EQ(sqlite3_exec(db.get(), sql, nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db.get());
}

// gtest builds a new fixture for each test, and no SetUp writes a store, so every test begins by
// making its own.
class NewsStore : public ::testing::Test {
 protected:
  std::string path() const { return (door.path() / newsStoreName).string(); }
  DoorDirectory door;
};

TEST_F(NewsStore, WhatIsWrittenIsReadInItsOrder) {
  // Goes last in the bulletin, as items[2]: the item without a date, which must come back with
  // none rather than with zero.
  StoredItem undated = item("c");
  undated.published.reset();
  undated.fullText = "The whole story.\nIts end.";
  // The order b, a, c is neither ascending nor descending by id, and a and b share one date, so
  // only keeping the given order passes the checks below.
  ASSERT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("b"), item("a"), undated}),
                                    bulletin("NEWS.ZAQ", {item("n")})}),
            "");
  NewsStoreRead read = readNewsStore(path(), "HEADLINE.ZAQ");
  ASSERT_EQ(read.problem, "");
  // Must stop the test here, as the lines below dereference the bulletin.
  ASSERT_TRUE(read.bulletin);
  EXPECT_EQ(read.bulletin->fetchedAt, 500);
  EXPECT_EQ(read.bulletin->fileSize, 1234);
  EXPECT_EQ(read.bulletin->fileModifiedNs, 987'654'321'000);
  ASSERT_EQ(read.bulletin->items.size(), 3u);
  const StoredItem& b = read.bulletin->items[0];
  EXPECT_EQ(b.id, "b");
  EXPECT_EQ(b.title, "Title of b");
  EXPECT_EQ(b.source, "Desk");
  EXPECT_EQ(b.published, 1'798'120'800);
  EXPECT_EQ(b.summary, "First paragraph.\nSecond paragraph.");
  EXPECT_EQ(b.link, "https://example.org/b");
  EXPECT_EQ(read.bulletin->items[1].id, "a");
  EXPECT_FALSE(read.bulletin->items[2].published);
  EXPECT_EQ(read.bulletin->items[2].fullText, "The whole story.\nIts end.");
  EXPECT_EQ(readNewsStore(path(), "NEWS.ZAQ").bulletin->items.size(), 1u);
  // A bulletin the store does not hold: no record, and no problem either.
  read = readNewsStore(path(), "LEGAL.ZAQ");
  EXPECT_EQ(read.problem, "");
  EXPECT_FALSE(read.bulletin);
}

TEST_F(NewsStore, ARunReplacesABulletinsItemsAndKeepsWhenEachWasFirstSeen) {
  ASSERT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("a", 100), item("b", 100)}),
                                    bulletin("NEWS.ZAQ", {item("n", 100)})}),
            "");
  // The second run drops b, adds c and offers a again with 200. Expected are c with its own 200
  // and a still with the 100 of the first run. NEWS.ZAQ is not named in this run, so its item
  // stays.
  ASSERT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("c", 200), item("a", 200)})}),
            "");
  std::vector<StoredItem> items = readNewsStore(path(), "HEADLINE.ZAQ").bulletin->items;
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].id, "c");
  EXPECT_EQ(items[0].firstSeen, 200);
  EXPECT_EQ(items[1].id, "a");
  EXPECT_EQ(items[1].firstSeen, 100);
  EXPECT_EQ(readNewsStore(path(), "NEWS.ZAQ").bulletin->items.size(), 1u);  // untouched
}

TEST_F(NewsStore, FieldsAndItemsAreBounded) {
  StoredItem huge = item("h");
  huge.title = std::string(3 * NewsStoreLimits::line, 't');
  huge.fullText = std::string(2 * NewsStoreLimits::fullText, 'f');
  // Twenty items over the limit, all but the first with the same id. Exactly the limit is read
  // back, so repeated ids are not merged and the surplus is dropped.
  std::vector<StoredItem> items(NewsStoreLimits::items + 20, item("x"));
  // Put first so that the cut at the end of the list cannot remove it. Its title and full text are
  // then shortened to their limits, not refused.
  items[0] = huge;
  ASSERT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", items)}), "");
  NewsStoreRead read = readNewsStore(path(), "HEADLINE.ZAQ");
  ASSERT_TRUE(read.bulletin) << read.problem;
  ASSERT_EQ(read.bulletin->items.size(), NewsStoreLimits::items);
  EXPECT_EQ(read.bulletin->items[0].title.size(), NewsStoreLimits::line);
  EXPECT_EQ(read.bulletin->items[0].fullText.size(), NewsStoreLimits::fullText);

  // Another program's larger value: refused by the reader, which allocates none of it.
  onStore(path(), "UPDATE items SET summary = zeroblob(4000000) WHERE position = 1");
  read = readNewsStore(path(), "HEADLINE.ZAQ");
  EXPECT_FALSE(read.bulletin);
  // SQLite's own error text. One oversized field costs the whole bulletin, not just its item.
  EXPECT_EQ(read.problem, "string or blob too big");
}

TEST_F(NewsStore, IsWalAndRefusesWhatIsNotThisStore) {
  ASSERT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("a")})}), "");
  {
    sqlite3* opened = nullptr;
    ASSERT_EQ(sqlite3_open(path().c_str(), &opened), SQLITE_OK);
    // The journal mode is kept in the database file, so a fresh connection sees what the writer
    // set. The enclosing block closes this connection before the loop below removes the file.
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db(opened, sqlite3_close);
    sqlite3_stmt* mode = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "PRAGMA journal_mode", -1, &mode, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(mode), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(mode, 0)), "wal");
    // Comes after the text is compared, since finalizing frees it, and before the connection
    // closes, since sqlite3_close refuses while a statement is open.
    sqlite3_finalize(mode);
  }
  // The problem is the reader's whole message; the writer's is the same text after the path and "
  // is ".
  struct Case {
    const char* name;
    const char* sql;  // run on a fresh store, or on an empty file when it is no store
    std::string problem;
  } cases[] = {
      {"newer", "PRAGMA user_version = 7",
       "of schema 7, newer than this program's 1 (update ZAQ Reader)"},
      {"foreign", "PRAGMA application_id = 42",
       "not zaqnews's news store (another program's database)"},
      {"unversioned", "PRAGMA user_version = 0", "of no known schema"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(path());
    ASSERT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("a")})}), "");
    onStore(path(), c.sql);
    NewsStoreRead read = readNewsStore(path(), "HEADLINE.ZAQ");
    EXPECT_FALSE(read.bulletin);
    EXPECT_EQ(read.problem, c.problem);
    EXPECT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("b")})}),
              path() + " is " + c.problem);
  }
  // Another program's database with tables of its own is left as it is.
  std::filesystem::remove(path());
  // Opening creates the file. Its user_version is 0, as in the unversioned case, yet the expected
  // text is that of the foreign one.
  onStore(path(), "CREATE TABLE notes(text TEXT)");
  EXPECT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("a")})}),
            path() + " is not zaqnews's news store (another program's database)");
  // Not a database at all.
  door.write(newsStoreName, std::string(4096, 'x'));
  EXPECT_EQ(readNewsStore(path(), "HEADLINE.ZAQ").problem, "file is not a database");
  // Here the writer passes on SQLite's message, so a colon follows the path instead of " is ".
  EXPECT_EQ(writeNewsStore(path(), {bulletin("HEADLINE.ZAQ", {item("a")})}),
            path() + ": file is not a database");
}

}  // namespace
}  // namespace zaq
