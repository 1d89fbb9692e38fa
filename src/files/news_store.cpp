// The news store on SQLite. Two tables: bulletins (one row per bulletin file: when it
// was written, and the file's size and modification time then) and items (one row
// per item, by bulletin and position). The writer takes the write lock at once
// (BEGIN IMMEDIATE) and waits for another writer up to its busy time-out; a reader
// reads its three statements in one snapshot, and with WAL no writer stops it. A
// reader's open is read-only, follows no symbolic link, and refuses any value larger
// than the store's limits allow, so that a hostile store costs a door no memory.
#include "files/news_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <memory>

namespace zaq {

namespace {

// "ZQNS": the application id that says a database is this store.
constexpr int applicationId = 0x5A514E53;
constexpr int writerWaitMs = 10'000;
constexpr int readerWaitMs = 250;
// A door waits this long at most to write its marks, behind zaqnews or other doors;
// each of those holds the lock for a short transaction only.
constexpr int marksWaitMs = 2'000;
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
static_assert(applicationId == 1515277907);

// Schema 2 adds the callers' marks: who called (by key, see callerKeyText) and which
// items each has been shown. A mark names the item by its id, so an item in two
// bulletins is read in both once shown in one.
constexpr const char* addMarks = R"(
CREATE TABLE IF NOT EXISTS callers(
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  user_record TEXT NOT NULL,
  first_call INTEGER NOT NULL,
  last_call INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS marks(
  caller INTEGER NOT NULL,
  item TEXT NOT NULL,
  PRIMARY KEY(caller, item)) WITHOUT ROWID;
PRAGMA user_version = 2;
)";
static_assert(newsStoreSchema == 2);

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

// A new store is made readable and writable by its owner and group only, whatever
// the umask: it will hold who read what. SQLite gives its -wal and -shm files the
// database file's mode.
void createPrivately(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) return;  // there already, or SQLite's open says why not
  fchmod(fd, 0660);
  close(fd);
}

// Takes others' access away from a store made before it held marks, and from its
// -wal and -shm files, which keep the mode they were made with.
void keepFromOthers(const std::string& path) {
  for (const std::string& file : {path, path + "-wal", path + "-shm"}) {
    struct stat status {};
    if (lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 07) != 0)
      chmod(file.c_str(), status.st_mode & 07770);
  }
}

// Drops the marks of callers not seen for a year (and the callers), and the marks of
// items no bulletin holds any more.
void forgetStaleMarks(sqlite3* db, std::int64_t now) {
  Statement stale = prepare(db,
                            "DELETE FROM marks WHERE caller IN "
                            "(SELECT id FROM callers WHERE last_call < ?)");
  sqlite3_bind_int64(stale.get(), 1, now - forgetCallersAfter);
  step(db, stale.get());
  Statement gone = prepare(db, "DELETE FROM callers WHERE last_call < ?");
  sqlite3_bind_int64(gone.get(), 1, now - forgetCallersAfter);
  step(db, gone.get());
  exec(db, "DELETE FROM marks WHERE item NOT IN (SELECT id FROM items)");
}

// A door's read: the store opened read-only and one snapshot begun; `problem` says why
// the store is not one to use ("" when it is).
Database beginReading(const std::string& path, std::string& problem) {
  Database db = open(path, SQLITE_OPEN_READONLY);
  sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, largestValue);
  sqlite3_busy_timeout(db.get(), readerWaitMs);
  exec(db.get(), "BEGIN");
  problem = identityProblem(db.get(), false);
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

// The bulletin's fetched_at, file_size and file_modified_ns, from the row's columns
// `first` onwards.
void readFileRecord(sqlite3_stmt* row, int first, StoredBulletin& bulletin) {
  bulletin.fetchedAt = sqlite3_column_int64(row, first);
  bulletin.fileSize = sqlite3_column_int64(row, first + 1);
  bulletin.fileModifiedNs = sqlite3_column_int64(row, first + 2);
}

// A caller's name as the store keeps it: without the blanks a drop file pads it with.
std::string trimmed(std::string text) {
  text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::string writeNewsStore(const std::string& path, const std::vector<StoredBulletin>& bulletins) {
  Database db;
  try {
    createPrivately(path);
    db = open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3_busy_timeout(db.get(), writerWaitMs);
    exec(db.get(), "PRAGMA journal_mode = WAL");
    exec(db.get(), "BEGIN IMMEDIATE");
    if (std::string problem = identityProblem(db.get(), true); !problem.empty()) {
      exec(db.get(), "ROLLBACK");
      return path + " is " + problem;
    }
    const int version = pragmaValue(db.get(), "PRAGMA user_version");
    if (version == 0) exec(db.get(), createSchema);
    if (version < 2) {
      exec(db.get(), addMarks);
      keepFromOthers(path);  // a store of schema 1 held no personal data
    }
    for (const StoredBulletin& bulletin : bulletins) writeBulletin(db.get(), bulletin);
    forgetStaleMarks(db.get(), std::time(nullptr));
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
    Database db = beginReading(path, read.problem);
    if (!read.problem.empty()) return read;
    Statement record = prepare(
        db.get(), "SELECT fetched_at, file_size, file_modified_ns FROM bulletins WHERE name = ?");
    bindText(record.get(), 1, name, L::line);
    if (!step(db.get(), record.get())) return read;
    StoredBulletin bulletin;
    bulletin.name = std::string(name);
    readFileRecord(record.get(), 0, bulletin);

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

std::string callerKeyText(const CallerKey& key) {
  std::string name = trimmed(key.name);
  std::transform(name.begin(), name.end(), name.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  // A line feed cannot be in a drop file's line, so it parts the two unambiguously.
  return name + '\n' + key.userRecord;
}

namespace {

// A door's connection for writing its marks: a moment's wait at most, and commits
// that do not wait for the disk (WAL keeps them whole; a power cut may lose the last).
Database openForMarks(const std::string& path) {
  Database db = open(path, SQLITE_OPEN_READWRITE);
  sqlite3_limit(db.get(), SQLITE_LIMIT_LENGTH, largestValue);
  sqlite3_busy_timeout(db.get(), marksWaitMs);
  exec(db.get(), "PRAGMA synchronous = NORMAL");
  return db;
}

}  // namespace

CallerMarksOpen openCallerMarks(const std::string& path, const CallerKey& key, std::int64_t now) {
  using L = NewsStoreLimits;
  CallerMarksOpen opened;
  try {
    Database db = openForMarks(path);
    exec(db.get(), "BEGIN IMMEDIATE");
    if (std::string problem = identityProblem(db.get(), false); !problem.empty()) {
      opened.problem = problem;
      return opened;
    }
    if (pragmaValue(db.get(), "PRAGMA user_version") < 2) exec(db.get(), addMarks);
    Statement record = prepare(db.get(),
                               "INSERT INTO callers(key, name, user_record, first_call, last_call) "
                               "VALUES (?1, ?2, ?3, ?4, ?4) ON CONFLICT(key) DO UPDATE SET "
                               "name = excluded.name, last_call = excluded.last_call");
    bindText(record.get(), 1, callerKeyText(key), L::line);
    bindText(record.get(), 2, trimmed(key.name), L::line);
    bindText(record.get(), 3, key.userRecord, L::line);
    sqlite3_bind_int64(record.get(), 4, now);
    step(db.get(), record.get());
    Statement which = prepare(db.get(), "SELECT id, first_call FROM callers WHERE key = ?");
    bindText(which.get(), 1, callerKeyText(key), L::line);
    if (!step(db.get(), which.get())) throw StoreError{"the caller's record is missing"};
    CallerMarks marks;
    marks.caller = sqlite3_column_int64(which.get(), 0);
    marks.firstCall = sqlite3_column_int64(which.get(), 1);
    which.reset();
    exec(db.get(), "COMMIT");
    opened.caller = marks;
  } catch (const StoreError& error) {
    opened.problem = error.what;
  }
  return opened;
}

NewsIndexRead readNewsIndex(const std::string& path, std::int64_t caller) {
  using L = NewsStoreLimits;
  NewsIndexRead read;
  try {
    Database db = beginReading(path, read.problem);
    if (!read.problem.empty()) return read;
    Statement records = prepare(
        db.get(), "SELECT name, fetched_at, file_size, file_modified_ns FROM bulletins LIMIT 100");
    std::map<std::string, std::size_t> at;
    while (step(db.get(), records.get())) {
      StoredBulletin bulletin;
      bulletin.name = columnText(records.get(), 0, L::line);
      readFileRecord(records.get(), 1, bulletin);
      at.emplace(bulletin.name, read.bulletins.size());
      read.bulletins.push_back(std::move(bulletin));
    }
    Statement items = prepare(db.get(),
                              "SELECT bulletin, id, published, first_seen FROM items "
                              "WHERE position < 500 ORDER BY bulletin, position");
    static_assert(L::items == 500);
    while (step(db.get(), items.get())) {
      sqlite3_stmt* row = items.get();
      auto found = at.find(columnText(row, 0, L::line));
      if (found == at.end()) continue;
      StoredItem item;
      item.id = columnText(row, 1, L::line);
      if (sqlite3_column_type(row, 2) != SQLITE_NULL) item.published = sqlite3_column_int64(row, 2);
      item.firstSeen = sqlite3_column_int64(row, 3);
      read.bulletins[found->second].items.push_back(std::move(item));
    }
    if (pragmaValue(db.get(), "PRAGMA user_version") >= 2) {
      Statement marks = prepare(db.get(), "SELECT item FROM marks WHERE caller = ? ORDER BY item");
      sqlite3_bind_int64(marks.get(), 1, caller);
      while (step(db.get(), marks.get()))
        read.marked.push_back(columnText(marks.get(), 0, L::line));
    }
    exec(db.get(), "COMMIT");
  } catch (const StoreError& error) {
    read = NewsIndexRead{};
    read.problem = error.what;
  }
  return read;
}

std::string writeMarks(const std::string& path, std::int64_t caller,
                       const std::vector<std::string>& items) {
  try {
    Database db = openForMarks(path);
    exec(db.get(), "BEGIN IMMEDIATE");
    Statement add = prepare(db.get(), "INSERT OR IGNORE INTO marks VALUES (?, ?)");
    for (const std::string& item : items) {
      sqlite3_reset(add.get());
      sqlite3_bind_int64(add.get(), 1, caller);
      bindText(add.get(), 2, item, NewsStoreLimits::line);
      step(db.get(), add.get());
    }
    add.reset();
    exec(db.get(), "COMMIT");
    return "";
  } catch (const StoreError& error) {
    return error.what;
  }
}

KnownCallers readKnownCallers(const std::string& path) {
  using L = NewsStoreLimits;
  KnownCallers known;
  try {
    Database db = open(path, SQLITE_OPEN_READONLY);
    sqlite3_busy_timeout(db.get(), writerWaitMs);
    exec(db.get(), "BEGIN");
    if (std::string problem = identityProblem(db.get(), false); !problem.empty()) {
      known.problem = path + " is " + problem;
      return known;
    }
    if (pragmaValue(db.get(), "PRAGMA user_version") < 2) return known;  // no marks yet
    Statement list = prepare(db.get(),
                             "SELECT name, user_record, first_call, last_call, "
                             "(SELECT count(*) FROM marks WHERE caller = callers.id) "
                             "FROM callers ORDER BY name COLLATE NOCASE, user_record");
    while (step(db.get(), list.get())) {
      KnownCaller caller;
      caller.name = columnText(list.get(), 0, L::line);
      caller.userRecord = columnText(list.get(), 1, L::line);
      caller.firstCall = sqlite3_column_int64(list.get(), 2);
      caller.lastCall = sqlite3_column_int64(list.get(), 3);
      caller.marks = sqlite3_column_int64(list.get(), 4);
      known.callers.push_back(std::move(caller));
    }
    exec(db.get(), "COMMIT");
  } catch (const StoreError& error) {
    known = KnownCallers{};
    known.problem = path + ": " + error.what;
  }
  return known;
}

Forgotten forgetCaller(const std::string& path, const std::string& name) {
  Forgotten forgotten;
  try {
    Database db = open(path, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db.get(), writerWaitMs);
    exec(db.get(), "BEGIN IMMEDIATE");
    if (std::string problem = identityProblem(db.get(), false); !problem.empty()) {
      forgotten.problem = path + " is " + problem;
      return forgotten;
    }
    if (pragmaValue(db.get(), "PRAGMA user_version") < 2) return forgotten;
    std::vector<std::int64_t> ids;
    {
      Statement all = prepare(db.get(), "SELECT id, key, user_record FROM callers");
      while (step(db.get(), all.get())) {
        const std::string record = columnText(all.get(), 2, NewsStoreLimits::line);
        if (columnText(all.get(), 1, NewsStoreLimits::line) == callerKeyText({name, record}))
          ids.push_back(sqlite3_column_int64(all.get(), 0));
      }
    }
    Statement marks = prepare(db.get(), "DELETE FROM marks WHERE caller = ?");
    Statement caller = prepare(db.get(), "DELETE FROM callers WHERE id = ?");
    for (std::int64_t id : ids) {
      for (sqlite3_stmt* statement : {marks.get(), caller.get()}) {
        sqlite3_reset(statement);
        sqlite3_bind_int64(statement, 1, id);
        step(db.get(), statement);
      }
    }
    marks.reset();
    caller.reset();
    exec(db.get(), "COMMIT");
    forgotten.callers = static_cast<int>(ids.size());
  } catch (const StoreError& error) {
    forgotten = Forgotten{};
    forgotten.problem = path + ": " + error.what;
  }
  return forgotten;
}

std::string checkNewsStoreAccess(const std::string& path) {
  try {
    Database db = open(path, SQLITE_OPEN_READWRITE);
    sqlite3_busy_timeout(db.get(), readerWaitMs);
    if (sqlite3_db_readonly(db.get(), "main") == 1) return "can be read but not written";
    exec(db.get(), "BEGIN IMMEDIATE");
    if (std::string problem = identityProblem(db.get(), false); !problem.empty())
      return "is " + problem;
    exec(db.get(), "ROLLBACK");
    return "";
  } catch (const StoreError& error) {
    return error.what;
  }
}

}  // namespace zaq
