// The marks are written page by page, each page's in a transaction of its own, so that
// a call that ends in the middle of a bulletin keeps what was shown and nothing else.
// A mark that cannot be written (a read-only store, a full disk, a lock held too long)
// stays in this call's memory and is tried again with the next page; the call log
// says so once, naming the store and the reason, never an item.
#include "reader/news_marks.h"

#include <sys/stat.h>

#include <ctime>

#include "core/door_state.h"
#include "files/call_log.h"
#include "files/file_lookup.h"

namespace zaq {

NewsMarksState newsMarksState;

namespace {

// On a caller's first call, what the store held from longer ago than this is read.
constexpr std::int64_t firstCallHorizon = 7 * daySeconds;

void noteOnce(const std::string& note) { logEventOnce(newsMarksState.notes, note); }

std::string storePath() { return lookUpFile(newsStoreName); }

}  // namespace

bool keepingMarks() {
  NewsMarksState& state = newsMarksState;
  if (!state.looked) {
    state.looked = true;
    struct stat status {};
    const std::string store = storePath();
    if (doorConfig.plainBulletins || lstat(store.c_str(), &status) != 0) return false;
    CallerMarksOpen opened = openCallerMarks(
        store, {callerRecord.callerName, callerRecord.userRecord}, std::time(nullptr));
    if (opened.caller)
      state.caller = opened.caller;
    else
      noteOnce("news marks not kept: " + store + ": " + opened.problem);
  }
  return state.caller.has_value();
}

bool isNewToCaller(const StoredItem& item) {
  const NewsMarksState& state = newsMarksState;
  if (!state.caller || state.marked.count(item.id) != 0) return false;
  const std::int64_t firstCall = state.caller->firstCall;
  const std::int64_t when = item.published.value_or(item.firstSeen);
  return !(item.firstSeen <= firstCall && when < firstCall - firstCallHorizon);
}

void markShown(const std::vector<std::string>& items) {
  NewsMarksState& state = newsMarksState;
  if (!state.caller) return;
  for (const std::string& id : items)
    if (state.marked.insert(id).second) state.unwritten.push_back(id);
  if (state.unwritten.empty()) return;
  const std::string store = storePath();
  std::string problem = writeMarks(store, state.caller->caller, state.unwritten);
  if (problem.empty())
    state.unwritten.clear();
  else
    noteOnce("news marks not written: " + store + ": " + problem +
             "; they are kept until the call ends");
}

bool bulletinFileAsStored(const std::string& file, const StoredBulletin& bulletin) {
  struct stat status {};
  return stat(file.c_str(), &status) == 0 && status.st_size == bulletin.fileSize &&
         std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec ==
             bulletin.fileModifiedNs;
}

std::optional<NewItems> newItemsNow() {
  if (!keepingMarks()) return std::nullopt;
  // Marks a page could not write are tried again with each menu, so that a call that
  // leaves from the menu loses none.
  markShown({});
  NewsIndexRead index = readNewsIndex(storePath(), newsMarksState.caller->caller);
  if (!index.problem.empty()) {
    noteOnce("news marks not read: " + storePath() + ": " + index.problem);
    return std::nullopt;
  }
  newsMarksState.marked.insert(index.marked.begin(), index.marked.end());
  NewItems found;
  for (StoredBulletin& bulletin : index.bulletins) {
    if (!bulletinFileAsStored(lookUpFile(bulletin.name), bulletin)) continue;
    std::vector<StoredItem> fresh;
    for (StoredItem& item : bulletin.items)
      if (isNewToCaller(item)) fresh.push_back(std::move(item));
    if (!fresh.empty()) found.byBulletin.emplace(bulletin.name, std::move(fresh));
  }
  return found;
}

}  // namespace zaq
