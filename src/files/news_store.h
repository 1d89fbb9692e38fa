// The news store ZAQNEWS.DB in the door directory: the items of each bulletin that
// zaqnews writes, for the door's news view. One SQLite database in WAL mode, so that
// the doors reading it and the one zaqnews writing it never wait for each other; its
// schema version (user_version) and application id say that it is this store and
// which form it has. zaqnews writes it in one transaction per run; a door only reads
// it, and tells why when it cannot (the plain pager then shows the bulletin).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zaq {

inline constexpr const char newsStoreName[] = "ZAQNEWS.DB";
inline constexpr int newsStoreSchema = 1;

// The most a field may hold, in bytes, written or read; and the most items of a
// bulletin. A longer field is cut at the limit (zaqnews cuts its texts before a whole
// character; a character a hostile store has cut in two is dropped when shown).
struct NewsStoreLimits {
  static constexpr std::size_t line = 4096;  // title, source, id, link
  static constexpr std::size_t summary = 64 * 1024;
  static constexpr std::size_t fullText = 256 * 1024;
  static constexpr std::size_t items = 500;
};

struct StoredItem {
  std::string id;                         // the guid; else the link; else a hash of title and date
  std::string title;                      // one line
  std::string source;                     // the feed's title
  std::optional<std::int64_t> published;  // seconds since the epoch
  std::int64_t firstSeen = 0;             // when zaqnews first wrote it
  std::string summary;                    // paragraphs separated by '\n'
  std::string fullText;                   // the same; empty when the feed has none
  std::string link;
};

struct StoredBulletin {
  std::string name;            // the menu's file name: "HEADLINE.ZAQ"
  std::int64_t fetchedAt = 0;  // the run that wrote it, seconds since the epoch
  // The bulletin file as that run wrote it: the door uses the items only while the
  // file is still so.
  std::int64_t fileSize = 0;
  std::int64_t fileModifiedNs = 0;
  std::vector<StoredItem> items;  // in the bulletin file's order
};

// zaqnews: replaces these bulletins' items in one transaction, creating the store or
// upgrading its schema as needed. An item whose id the bulletin held before keeps its
// firstSeen. "" when written, else why not.
std::string writeNewsStore(const std::string& path, const std::vector<StoredBulletin>& bulletins);

struct NewsStoreRead {
  std::optional<StoredBulletin> bulletin;  // none when the store does not hold it
  std::string problem;                     // why the store cannot be read; "" when it can
};

// The door: the bulletin's record and items, every text as stored (the caller must
// still make it safe to show), each field within NewsStoreLimits. Waits a moment at
// most for a lock.
NewsStoreRead readNewsStore(const std::string& path, std::string_view name);

}  // namespace zaq
