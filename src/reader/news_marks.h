// Each caller's news marks: which items of the news store the caller has been shown,
// kept in the store by the caller's key from the drop file. An item is new to a
// caller until a page holding it has been on the caller's screen; on a caller's first
// call, what the store already held from more than a week before counts as read.
// Without a store, or with --plain-bulletins, nothing here shows or writes anything.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/news_store.h"

namespace zaq {

struct NewsMarksState {
  bool looked = false;                 // the store was looked at in this call
  std::optional<CallerMarks> caller;   // none: no marks in this call
  std::set<std::string> marked;        // ids read: the store's as last read, and this call's
  std::vector<std::string> unwritten;  // shown in this call, not yet in the store
  std::vector<std::string> notes;      // said in the call log, each once
};

extern NewsMarksState newsMarksState;

// Whether this call keeps marks: looks at the store once per call and records the
// call there. A store that cannot keep them is said once in the call log.
bool keepingMarks();

// Whether the caller has not yet been shown the item.
bool isNewToCaller(const StoredItem& item);

// The items (by id) are on the caller's screen: their marks are written now, with any
// that could not be written before, in one transaction.
void markShown(const std::vector<std::string>& items);

// Whether the bulletin file is as zaqnews wrote it when it stored these items.
bool bulletinFileAsStored(const std::string& file, const StoredBulletin& bulletin);

// The caller's new items of every category the news view would show, by bulletin name,
// the marks read again from the store (another node may have written some). Empty
// when no marks are kept.
struct NewItems {
  std::map<std::string, std::vector<StoredItem>> byBulletin;  // ids and times only
};
std::optional<NewItems> newItemsNow();

}  // namespace zaq
