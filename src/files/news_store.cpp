// The news store on SQLite. Two tables: bulletins (one row per bulletin file: when it
// was written, and the file's size and modification time then) and items (one row
// per item, by bulletin and position). The writer takes the write lock at once
// (BEGIN IMMEDIATE) and waits for another writer up to its busy time-out; a reader
// reads its three statements in one snapshot, and with WAL no writer stops it. A
// reader's open is read-only, follows no symbolic link, and refuses any value larger
// than the store's limits allow, so that a hostile store costs a door no memory.
#include "files/news_store.h"

#include <sqlite3.h>

#include <map>
#include <memory>

namespace zaq {

namespace {

// "ZQNS": the application id that says a database is this store.
constexpr int applicationId = 0x5A514E53;
constexpr int writerWaitMs = 10'000;
constexpr int readerWaitMs = 250;
constexpr int largestValue = static_cast<int>(NewsStoreLimits::fullText) + 1024;

constexpr const char* createSchema = R"(
CREATE TABLE bulletins(
  name TEXT PRIMARY KEY,
  fetched_at INTEGER NOT NULL,
  file_size INTEGER NOT NULL,
  file_modified_ns INTEGER NOT NULL);
CREATE TABLE items(
  bulletin TEXT NOT NULL,
  position INTEGER NOT NULL,
  id TEXT NOT NULL,
  title TEXT NOT NULL,
  source TEXT NOT NULL,
  published INTEGER,
  first_seen INTEGER NOT NULL,
  summary TEXT NOT NULL,
  full_text TEXT NOT NULL,
  link TEXT NOT NULL,
  PRIMARY KEY(bulletin, position));
PRAGMA application_id = 1515277907;
PRAGMA user_version = 1;
)";
static_assert(applicationId == 1515277907 && newsStoreSchema == 1);

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinishStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinishStatement>;

struct StoreError {
  std::string what;
};

std::string errorOf(sqlite3* db) { return sqlite3_errmsg(db); }

void exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) throw StoreError{errorOf(db)};
}

Statement prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) throw StoreError{errorOf(db)};
  return Statement(raw);
}

// Steps the statement: true for a row, false when it is done.
bool step(sqlite3* db, sqlite3_stmt* statement) {
  int result = sqlite3_step(statement);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  throw StoreError{errorOf(db)};
}

void bindText(sqlite3_stmt* statement, int at, std::string_view text, std::size_t most) {
  text = text.substr(0, most);
  sqlite3_bind_text(statement, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string columnText(sqlite3_stmt* statement, int at, std::size_t most) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, at));
  if (text == nullptr) return {};
  auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, at));
  return std::string(text, std::min(size, most));
}

int pragmaValue(sqlite3* db, const char* sql) {
  Statement statement = prepare(db, sql);
  return step(db, statement.get()) ? sqlite3_column_int(statement.get(), 0) : 0;
}

// Why the store's identity or version keeps it from being used; "" when it can be.
std::string identityProblem(sqlite3* db, bool writer) {
  int id = pragmaValue(db, "PRAGMA application_id");
  int version = pragmaValue(db, "PRAGMA user_version");
  int tables = pragmaValue(db, "SELECT count(*) FROM sqlite_schema");
  if (writer && id == 0 && version == 0 && tables == 0) return "";  // new: to be made
  if (id != applicationId) return "not zaqnews's news store (another program's database)";
  if (version > newsStoreSchema)
    return "of schema " + std::to_string(version) + ", newer than this program's " +
           std::to_string(newsStoreSchema) + " (update ZAQ Reader)";
  if (version < 1) return "of no known schema";
  return "";
}

Database open(const std::string& path, int flags) {
  sqlite3* raw = nullptr;
  int result = sqlite3_open_v2(path.c_str(), &raw, flags | SQLITE_OPEN_NOFOLLOW, nullptr);
  Database db(raw);
  if (result != SQLITE_OK) throw StoreError{raw ? errorOf(raw) : "out of memory"};
  return db;
}

void writeBulletin(sqlite3* db, const StoredBulletin& bulletin) {
  using L = NewsStoreLimits;
  std::map<std::string, std::int64_t> firstSeen;
  Statement seen = prepare(db, "SELECT id, first_seen FROM items WHERE bulletin = ?");
  bindText(seen.get(), 1, bulletin.name, L::line);
  while (step(db, seen.get()))
    firstSeen.emplace(columnText(seen.get(), 0, L::line), sqlite3_column_int64(seen.get(), 1));

  Statement gone = prepare(db, "DELETE FROM items WHERE bulletin = ?");
  bindText(gone.get(), 1, bulletin.name, L::line);
  step(db, gone.get());

  Statement record = prepare(db, "INSERT OR REPLACE INTO bulletins VALUES (?, ?, ?, ?)");
  bindText(record.get(), 1, bulletin.name, L::line);
  sqlite3_bind_int64(record.get(), 2, bulletin.fetchedAt);
  sqlite3_bind_int64(record.get(), 3, bulletin.fileSize);
  sqlite3_bind_int64(record.get(), 4, bulletin.fileModifiedNs);
  step(db, record.get());

  Statement add = prepare(db, "INSERT OR REPLACE INTO items VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  std::size_t count = std::min(bulletin.items.size(), L::items);
  for (std::size_t position = 0; position < count; ++position) {
    const StoredItem& item = bulletin.items[position];
    std::string id = item.id.substr(0, L::line);
    auto earlier = firstSeen.find(id);
    sqlite3_reset(add.get());
    bindText(add.get(), 1, bulletin.name, L::line);
    sqlite3_bind_int64(add.get(), 2, static_cast<std::int64_t>(position));
    bindText(add.get(), 3, id, L::line);
    bindText(add.get(), 4, item.title, L::line);
    bindText(add.get(), 5, item.source, L::line);
    if (item.published)
      sqlite3_bind_int64(add.get(), 6, *item.published);
    else
      sqlite3_bind_null(add.get(), 6);
    sqlite3_bind_int64(add.get(), 7, earlier != firstSeen.end() ? earlier->second : item.firstSeen);
    bindText(add.get(), 8, item.summary, L::summary);
    bindText(add.get(), 9, item.fullText, L::fullText);
    bindText(add.get(), 10, item.link, L::line);
    step(db, add.get());
  }
}

}  // namespace

std::string writeNewsStore(const std::string& path, const std::vector<StoredBulletin>& bulletins) {
  Database db;
  try {
    db = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_busy_timeout(db.get(), writerWaitMs);
    exec(db.get(), "PRAGMA journal_mode = WAL");
    exec(db.get(), "BEGIN IMMEDIATE");
    if (std::string problem = identityProblem(db.get(), true); !problem.empty()) {
      exec(db.get(), "ROLLBACK");
      return path + " is " + problem;
    }
    if (pragmaValue(db.get(), "PRAGMA user_version") == 0) exec(db.get(), createSchema);
    for (const StoredBulletin& bulletin : bulletins) writeBulletin(db.get(), bulletin);
    exec(db.get(), "COMMIT");
    return "";
  } catch (const StoreError& error) {
    // Closing the connection rolls back a transaction left open.
    return path + ": " + error.what;
  }
}

NewsStoreRead readNewsStore(const std::string& path, std::string_view name) {
  using L = NewsStoreLimits;
  NewsStoreRead read;
  try {
    Database db = open(path, SQLITE_OPEN_READONLY);
    sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, largestValue);
    sqlite3_busy_timeout(db.get(), readerWaitMs);
    exec(db.get(), "BEGIN");
    if (std::string problem = identityProblem(db.get(), false); !problem.empty()) {
      read.problem = problem;
      return read;
    }
    Statement record = prepare(
        db.get(), "SELECT fetched_at, file_size, file_modified_ns FROM bulletins WHERE name = ?");
    bindText(record.get(), 1, name, L::line);
    if (!step(db.get(), record.get())) return read;
    StoredBulletin bulletin;
    bulletin.name = std::string(name);
    bulletin.fetchedAt = sqlite3_column_int64(record.get(), 0);
    bulletin.fileSize = sqlite3_column_int64(record.get(), 1);
    bulletin.fileModifiedNs = sqlite3_column_int64(record.get(), 2);

    Statement items = prepare(db.get(),
                              "SELECT id, title, source, published, first_seen, summary, "
                              "full_text, link FROM items WHERE bulletin = ? "
                              "ORDER BY position LIMIT 500");
    static_assert(L::items == 500);
    bindText(items.get(), 1, name, L::line);
    while (step(db.get(), items.get())) {
      sqlite3_stmt* row = items.get();
      StoredItem item;
      item.id = columnText(row, 0, L::line);
      item.title = columnText(row, 1, L::line);
      item.source = columnText(row, 2, L::line);
      if (sqlite3_column_type(row, 3) != SQLITE_NULL) item.published = sqlite3_column_int64(row, 3);
      item.firstSeen = sqlite3_column_int64(row, 4);
      item.summary = columnText(row, 5, L::summary);
      item.fullText = columnText(row, 6, L::fullText);
      item.link = columnText(row, 7, L::line);
      bulletin.items.push_back(std::move(item));
    }
    exec(db.get(), "COMMIT");
    read.bulletin = std::move(bulletin);
  } catch (const StoreError& error) {
    read.problem = error.what;
    read.bulletin.reset();
  }
  return read;
}

}  // namespace zaq
