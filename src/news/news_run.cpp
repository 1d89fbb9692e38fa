// The run in its steps: NEWS.DEF, the lock, the feeds (file: ones read first, then every
// due web feed at once), then the bulletins. A feed is known by its address: two lines
// of one address are asked once. A bulletin is rebuilt when its record (built_from.h)
// differs from its feeds' kept copies, whatever this run fetched, when it is missing or
// empty, or when NEWS.DEF is newer than it; it is built from the newest good copy of each
// of its feeds, and left as it is when none has one.
#include "news/news_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>

#include "core/menu_entries.h"
#include "core/wall_time_text.h"
#include "files/call_log.h"
#include "files/file_lookup.h"
#include "files/paths.h"
#include "files/whole_file.h"
#include "news/built_from.h"
#include "news/bulletin_render.h"
#include "news/curl_library.h"
#include "news/feed_address.h"
#include "news/feed_parser.h"
#include "news/future_dates.h"
#include "news/news_def.h"
#include "news/news_state.h"
#include "news/replace_file.h"
#include "news/stored_items.h"
#include "platform/system_clock.h"
#include "text/control_characters.h"
#include "text/to_code_page_437.h"

namespace zaq {

namespace {

// "1 item", "2 items": the count and the noun, for the lines a sysop reads.
std::string counted(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

enum class Outcome { New, Unchanged, NotDue, Waiting, Failed };

struct FeedWork {
  std::string address;
  std::string shown;  // the address as messages write it, without its password
  FeedAddress where;
  std::vector<std::string> bulletins;
  int intervalMinutes = 15;         // the least of its lines'
  int maxItems = 30, maxDays = 14;  // its first line's, for the count shown
  FeedState state;
  FeedState keptState;  // as the state directory has it: saved again only when changed
  Outcome outcome = Outcome::Failed;
  std::string hostFailure;   // the cause, when its host gave no answer
  std::optional<Feed> feed;  // parsed: the new copy, or the kept one once a bulletin needs it
  bool keptCopyTried = false;
};

struct Run {
  const NewsOptions& options;
  std::string stateDir;
  std::string shownDoorDir;
  FetchLimits limits;
  std::int64_t now = 0;
  FILE* progress = stdout;  // where a terminal sees each feed; stderr under --print
  bool showProgress = false;
  bool failed = false;
};

std::string shown(const Run& run, const std::string& name) {
  return joinPath(run.shownDoorDir, name);
}

// A moment beyond the calendar reads as a cleared date, 1900-01-00 00:00.
std::string localTime(std::int64_t seconds) {
  return wallTimeText(localWallTime(seconds).value_or(WallTime{1900, 1, 0}), WallTimeForm::Minute);
}

void say(const Run& run, const std::string& line) {
  if (!run.showProgress) return;
  std::fprintf(run.progress, "%s\n", controlsAsQuestionMarks(line).c_str());
  std::fflush(run.progress);
}

// A line for the sysop even without a terminal, once: cron mails it.
void tell(const Run& run, const std::string& line) {
  if (run.options.quiet) return;
  std::fprintf(run.progress, "%s\n", controlsAsQuestionMarks(line).c_str());
  std::fflush(run.progress);
}

void sayFailure(Run& run, const std::string& line) {
  run.failed = true;
  std::fflush(run.progress);
  std::fprintf(stderr, "zaqnews: %s\n", controlsAsQuestionMarks(line).c_str());
}

// NEWS.DEF as it stands, to its end or to a DOS end-of-file byte 26; its lines are
// checked whole (news_def.h).
std::optional<std::string> readNewsDefText(const std::string& name, std::string& error) {
  constexpr std::size_t largestNewsDef = 1024 * 1024;
  WholeFile file = readWholeFile(name, largestNewsDef, true);
  if (file.tooLarge) error = "larger than 1 MiB, which no list of feeds needs";
  if (!file.error.empty()) error = std::move(file.error);
  if (!error.empty()) return std::nullopt;
  return file.bytes.substr(0, file.bytes.find('\x1A'));
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
  return text;
}

// How many of the feed's items its settings take, as the outcome line shows it.
int itemsTaken(const FeedWork& work, std::int64_t now) {
  int count = 0;
  for (const FeedItem& item : work.feed->items) {
    if (count == work.maxItems) break;
    if (work.maxDays == 0 || !item.published ||
        *item.published >= now - std::int64_t{work.maxDays} * 86400)
      ++count;
  }
  return count;
}

std::string keptCopyNote(const FeedWork& work) {
  return work.state.goodAt > 0
             ? "; the last good copy, of " + localTime(work.state.goodAt) + ", stays in use"
             : "; there is no good copy of it yet";
}

void fail(Run& run, FeedWork& work, const std::string& cause) {
  work.outcome = Outcome::Failed;
  sayFailure(run,
             work.shown + " (" + joinedNames(work.bulletins) + "): " + cause + keptCopyNote(work));
  logEvent("news feed failed: " + work.shown + ": " + cause);
}

// A new copy whose titles are mostly in a script code page 437 lacks (Chinese, Arabic,
// ...) is worth a word to the sysop: callers would see rows of '?'.
void noteUnshowableTitles(const Run& run, const FeedWork& work) {
  std::size_t titles = 0, unshowable = 0;
  for (const FeedItem& item : work.feed->items) {
    if (item.title.empty()) continue;
    ++titles;
    unshowable += mostlyUnshowableInCodePage437(item.title) ? 1 : 0;
  }
  if (unshowable * 2 <= titles) return;
  std::string note = "most of its titles (" + std::to_string(unshowable) + " of " +
                     std::to_string(titles) +
                     ") are in a script code page 437 lacks, so callers see them as '?'";
  say(run, work.shown + ": " + note);
  logEvent("news feed unshowable: " + work.shown + ": " + note);
}

// A parse has the time a whole feed has, however long the fetch took, so that no
// document, new or kept, holds a run up for longer.
ParsedFeed parseWithin(const Run& run, std::string_view document, std::string_view charset) {
  return parseFeed(document, charset,
                   std::chrono::steady_clock::now() + std::chrono::milliseconds(run.limits.feedMs));
}

std::string unusable(const Run& run, const ParsedFeed& parsed) {
  if (!parsed.outOfTime) return "not a usable feed: " + parsed.error;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g s", static_cast<double>(run.limits.feedMs) / 1000);
  return std::string("not a usable feed: reading it took longer than ") + seconds;
}

// A document that came whole: a new copy when it differs from the one kept and parses.
void takeDocument(Run& run, FeedWork& work, FetchResult& result) {
  std::uint64_t hash = documentHash(result.body);
  if (work.state.goodAt > 0 && hash == work.state.copyHash) {
    work.outcome = Outcome::Unchanged;
    work.state.etag = result.etag;
    work.state.lastModified = result.lastModified;
    return;
  }
  ParsedFeed parsed = parseWithin(run, result.body, result.charset);
  if (!parsed.ok) return fail(run, work, unusable(run, parsed));
  std::string error = saveGoodCopy(run.stateDir, work.address, result.body);
  if (!error.empty()) return fail(run, work, "its copy cannot be kept: " + error);
  work.state.etag = result.etag;
  work.state.lastModified = result.lastModified;
  work.state.charset = result.charset;
  work.state.copyHash = hash;
  work.state.goodAt = run.now;
  settleFutureDates(parsed.feed, work.state, run.now, true);
  work.feed = std::move(parsed.feed);
  work.outcome = Outcome::New;
  noteUnshowableTitles(run, work);
}

void saveChangedState(Run& run, FeedWork& work) {
  if (work.state == work.keptState) return;
  std::string error = saveFeedState(run.stateDir, work.address, work.state);
  if (!error.empty()) {
    sayFailure(run, "the state of " + work.shown + " cannot be kept: " + error);
    logEvent("news state not kept: " + work.shown + ": " + error);
    return;
  }
  work.keptState = work.state;
}

void takeResult(Run& run, FeedWork& work, FetchResult& result) {
  if (work.where.kind == FeedAddress::Kind::Web) work.state.asked = run.now;
  if (result.retryAfter) work.state.notBefore = *result.retryAfter;
  switch (result.outcome) {
    case FetchResult::Outcome::Fetched:
      takeDocument(run, work, result);
      break;
    case FetchResult::Outcome::NotModified:
      if (work.state.goodAt > 0) {
        work.outcome = Outcome::Unchanged;
      } else {
        work.state.etag.clear();
        work.state.lastModified.clear();
        fail(run, work, "HTTP 304 Not Modified, but no copy of it is kept");
      }
      break;
    case FetchResult::Outcome::Failed:
      if (result.hostFailed) {  // said once for all the feeds of its host (reportHostFailures)
        work.outcome = Outcome::Failed;
        work.hostFailure = result.error;
        break;
      }
      fail(run, work,
           result.error + (result.retryAfter
                               ? " (not asked again before " + localTime(*result.retryAfter) +
                                     ", as its Retry-After says)"
                               : ""));
      break;
  }
  // Compared as the state file keeps it, without its password.
  if (std::string moved = shownAddress(result.movedTo);
      result.outcome != FetchResult::Outcome::Failed && moved != work.state.movedTo) {
    if (!moved.empty()) {
      tell(run, "zaqnews: " + work.shown + " has moved for good (HTTP 301 or 308) to " + moved +
                    "; put the new address in NEWS.DEF");
      logEvent("news feed moved: " + work.shown + " to " + moved);
    }
    work.state.movedTo = std::move(moved);
  }
  saveChangedState(run, work);
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f s", result.seconds);
  if (work.outcome == Outcome::New)
    say(run, work.shown + ": new copy, " +
                 counted(static_cast<std::size_t>(itemsTaken(work, run.now)), "item") + ", " +
                 seconds);
  else if (work.outcome == Outcome::Unchanged)
    say(run, work.shown + ": unchanged, " + seconds);
}

// The feeds that are not asked this run, and why.
bool due(Run& run, FeedWork& work) {
  if (work.where.kind == FeedAddress::Kind::File) return true;
  if (work.state.notBefore > run.now) {
    work.outcome = Outcome::Waiting;
    say(run, work.shown + ": not asked before " + localTime(work.state.notBefore) +
                 ", as the server's Retry-After said");
    return false;
  }
  std::int64_t next = work.state.asked + std::int64_t{work.intervalMinutes} * 60;
  if (!run.options.force && work.state.asked > 0 && next > run.now) {
    work.outcome = Outcome::NotDue;
    say(run, work.shown + ": asked at " + localTime(work.state.asked) + ", not due before " +
                 localTime(next) + " (--force asks now)");
    return false;
  }
  return true;
}

// The feed's newest good copy, parsed: this run's, or the kept one. A kept copy that
// cannot be read or parsed now (one kept before today's limits) is dropped, so that it is
// never parsed again and the next request is unconditional.
const Feed* feedFor(Run& run, FeedWork& work) {
  if (work.feed || work.keptCopyTried) return work.feed ? &*work.feed : nullptr;
  work.keptCopyTried = true;
  if (work.state.goodAt == 0) return nullptr;
  std::optional<std::string> copy = loadGoodCopy(run.stateDir, work.address);
  ParsedFeed parsed;
  if (copy)
    parsed = parseWithin(run, *copy, work.state.charset);
  else
    parsed.error = "it cannot be read";
  if (parsed.ok) {
    settleFutureDates(parsed.feed, work.state, run.now, false);
    saveChangedState(run, work);
    work.feed = std::move(parsed.feed);
    return &*work.feed;
  }
  std::string cause = "its kept copy is dropped: " + unusable(run, parsed);
  sayFailure(run, work.shown + " (" + joinedNames(work.bulletins) + "): " + cause);
  logEvent("news feed failed: " + work.shown + ": " + cause);
  dropGoodCopy(run.stateDir, work.address);
  forgetGoodCopy(work.state);
  saveChangedState(run, work);
  return nullptr;
}

// In nanoseconds, so that a NEWS.DEF changed in the second its bulletin was written counts.
std::optional<std::int64_t> modifiedTime(const std::string& name) {
  struct stat status {};
  if (stat(name.c_str(), &status) != 0) return std::nullopt;
  return std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec;
}

// A bulletin the door created empty when a caller picked it while it was missing.
bool isEmptyFile(const std::string& name) {
  struct stat status {};
  return stat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0;
}

int reportNewsDefProblems(const Run& run, const NewsDef& def, const std::string& defName,
                          FILE* out) {
  for (const NewsDefProblem& problem : def.problems) {
    std::string where =
        shown(run, defName) + (problem.line > 0 ? " line " + std::to_string(problem.line) : "");
    std::fprintf(out, "%s%s: %s\n  fix: %s\n", out == stderr ? "zaqnews: " : "", where.c_str(),
                 problem.what.c_str(), problem.fix.c_str());
  }
  return exitUsage;
}

// --check: NEWS.DEF's problems, or what it names and what a run would meet.
int checkNewsDef(const Run& run, const NewsDef& def, const std::string& defName) {
  if (!def.problems.empty()) return reportNewsDefProblems(run, def, defName, stdout);
  std::vector<std::string> bulletins;
  for (const FeedSource& source : def.feeds)
    if (std::find(bulletins.begin(), bulletins.end(), source.bulletin) == bulletins.end())
      bulletins.push_back(source.bulletin);
  std::printf("%s: %zu feeds for %zu bulletins (%s), no problem found\n",
              shown(run, defName).c_str(), def.feeds.size(), bulletins.size(),
              joinedNames(bulletins).c_str());
  for (const FeedSource& source : def.feeds) {
    if (source.where.kind != FeedAddress::Kind::File) continue;
    FetchResult result = readFeedFile(source.where.path, run.limits);
    if (result.outcome == FetchResult::Outcome::Failed)
      std::printf("note: line %d: %s (a run counts this feed as failed until it can be read)\n",
                  source.line, controlsAsQuestionMarks(result.error).c_str());
  }
  if (geteuid() == 0)
    std::printf(
        "note: running as root, zaqnews makes its new files root's; run it as the BBS's user\n");
  if (access(".", W_OK) != 0)
    std::printf(
        "note: the door directory %s is not writable for this user, so no bulletin can be "
        "replaced; "
        "run zaqnews as the BBS's user\n",
        run.shownDoorDir.empty() ? "." : run.shownDoorDir.c_str());
  return exitAllWell;
}

// A bulletin whole in its temporary, which takes the bulletin's name once the news store
// holds its record.
struct PendingBulletin {
  std::string name;
  Replacement replacement;
  std::string builtFrom;  // its record, kept once the file is in place
  std::string written;    // what the run then says
};

// The run's steps, in order, over one record.
struct RunRecord {
  explicit RunRecord(Run settings) : run(std::move(settings)) {}

  Run run;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::string defName;
  NewsDef def;
  const MenuEntry* printed = nullptr;  // --print's bulletin
  OwnedFd lock;
  std::vector<FeedWork> works;  // once per address
  std::map<std::string, std::size_t> workOf;
  std::vector<std::string> bulletins;  // in NEWS.DEF's order
  std::vector<std::string> written;
  bool noStore = false;                  // no news store yet: every bulletin is written
  std::vector<PendingBulletin> pending;  // written to their temporaries, in NEWS.DEF's order
  std::vector<StoredBulletin> stored;    // the news store's records of the pending bulletins
  std::string storeError;                // why the store was not written; "" when it was
};

void readNewsDef(RunRecord& record) {
  record.defName = lookUpFile(newsDefName);
  std::string readError;
  std::optional<std::string> defText = readNewsDefText(record.defName, readError);
  if (defText)
    record.def = parseNewsDef(*defText);
  else
    record.def.problems.push_back(
        {0, "cannot be read: " + readError,
         "write a NEWS.DEF of lines \"BULLETIN ADDRESS\" in the door directory "
         "(the samples hold one)"});
}

// A NEWS.DEF with problems, or a --print of a bulletin it cannot print, stops the run
// before anything is fetched: the exit status then, none when the run goes on.
std::optional<int> refusedSetUp(RunRecord& record) {
  const Run& run = record.run;
  const NewsDef& def = record.def;
  if (!def.problems.empty()) {
    const NewsDefProblem& first = def.problems.front();
    logEvent("news run: " + record.defName +
             (first.line > 0 ? " line " + std::to_string(first.line) : "") + ": " + first.what +
             "; nothing fetched");
    return reportNewsDefProblems(run, def, record.defName, stderr);
  }
  if (!run.options.print) return std::nullopt;
  record.printed = menuEntryForBulletin(*run.options.print);
  if (!record.printed) {
    std::fprintf(
        stderr,
        "zaqnews: --print %s: not one of the door's bulletins (HEADLINE.ZAQ, NEWS.ZAQ, ...)\n",
        controlsAsQuestionMarks(*run.options.print).c_str());
    return exitUsage;
  }
  bool named = false;
  for (const FeedSource& source : def.feeds)
    named = named || source.bulletin == record.printed->fileName;
  if (!named) {
    std::fprintf(stderr, "zaqnews: --print %s: %s names no feed for it\n",
                 std::string(record.printed->fileName).c_str(), shown(run, record.defName).c_str());
    return exitUsage;
  }
  return std::nullopt;
}

// The state directory and the run lock: the exit status when the run cannot go on.
std::optional<int> takeLock(RunRecord& record) {
  Run& run = record.run;
  std::string error = makeStateDirectory(run.stateDir), fix;
  if (error.empty()) error = stateDirectoryProblem(run.stateDir, fix);
  if (!error.empty() && !fix.empty()) {
    sayFailure(run, error + "; nothing fetched");
    std::fprintf(stderr, "  fix: %s\n", controlsAsQuestionMarks(fix).c_str());
    logEvent("news run: " + error + "; nothing fetched");
    return exitFeedFailed;
  }
  if (error.empty()) record.lock.reset(takeRunLock(run.stateDir, error).release());
  if (!error.empty()) {
    sayFailure(run, error + "; nothing fetched");
    logEvent("news run: " + error + "; nothing fetched");
    return exitFeedFailed;
  }
  if (record.lock.get() < 0) {
    if (!run.options.quiet)
      std::fprintf(
          run.progress,
          "zaqnews: another zaqnews run is at work in this door directory; nothing done\n");
    logEvent("news run: another zaqnews run holds " + joinPath(run.stateDir, "lock") +
             "; nothing done");
    return exitAllWell;
  }
  return std::nullopt;
}

// What a run cut short left: it is done with, whatever this run writes.
void removeLeftovers(const RunRecord& record) {
  for (const MenuEntry& entry : menuEntries)
    if (!entry.fileName.empty()) removeLeftoverTemporaries(lookUpFile(std::string(entry.fileName)));
  removeStateTemporaries(record.run.stateDir);
}

// The feeds, once per address, and the bulletins in NEWS.DEF's order.
void gatherFeeds(RunRecord& record) {
  const std::string& stateDir = record.run.stateDir;
  for (const FeedSource& source : record.def.feeds) {
    if (record.printed && source.bulletin != record.printed->fileName) continue;
    if (std::find(record.bulletins.begin(), record.bulletins.end(), source.bulletin) ==
        record.bulletins.end())
      record.bulletins.push_back(source.bulletin);
    auto [at, added] = record.workOf.emplace(source.address, record.works.size());
    if (added) {
      FeedWork& work = record.works.emplace_back();
      work.address = source.address;
      work.shown = shownAddress(source.address);
      work.where = source.where;
      work.intervalMinutes = source.intervalMinutes;
      work.maxItems = source.maxItems;
      work.maxDays = source.maxDays;
      work.state = work.keptState = loadFeedState(stateDir, source.address);
      capLoadedWaits(work.state, record.run.now);
      if (work.state.goodAt > 0 && goodCopyIdentity(stateDir, source.address).empty())
        forgetGoodCopy(work.state);
    }
    FeedWork& work = record.works[at->second];
    work.intervalMinutes = std::min(work.intervalMinutes, source.intervalMinutes);
    if (std::find(work.bulletins.begin(), work.bulletins.end(), source.bulletin) ==
        work.bulletins.end())
      work.bulletins.push_back(source.bulletin);
  }
}

// Feeds that failed of one cause (`what` meets it): one line for them all, naming the
// feeds, so that a host that is down costs cron's mail one line, not one per feed.
void reportHeldBack(Run& run, const std::string& what, const std::string& cause,
                    const std::vector<FeedWork*>& works, const std::string& logged) {
  if (works.size() == 1) {
    fail(run, *works[0], cause);
    return;
  }
  std::string feeds;
  for (FeedWork* work : works) {
    work->outcome = Outcome::Failed;
    feeds += (feeds.empty() ? "" : ", ") + work->shown + " (" + joinedNames(work->bulletins) + ")";
  }
  sayFailure(run, what + ": " + cause + "; it holds back " + std::to_string(works.size()) +
                      " feeds: " + feeds + "; each one's last good copy stays in use");
  logEvent(logged + ": " + what + ": " + cause + "; feeds held back: " + feeds);
}

// The feeds whose host gave no answer, reported for each host.
void reportHostFailures(RunRecord& record) {
  std::map<std::string, std::vector<FeedWork*>> byHost;
  for (FeedWork& work : record.works)
    if (!work.hostFailure.empty()) byHost[hostOf(work.address)].push_back(&work);
  for (auto& [host, works] : byHost)
    reportHeldBack(record.run, host, works[0]->hostFailure, works, "news host failed");
}

// file: feeds read first, then every due web feed at once.
void fetchFeeds(RunRecord& record) {
  Run& run = record.run;
  std::vector<FetchRequest> requests;
  std::vector<std::size_t> requested;
  for (std::size_t i = 0; i < record.works.size(); ++i) {
    FeedWork& work = record.works[i];
    if (!due(run, work)) continue;
    if (work.where.kind == FeedAddress::Kind::File) {
      FetchResult result = readFeedFile(work.where.path, run.limits);
      takeResult(run, work, result);
      continue;
    }
    bool haveCopy = work.state.goodAt > 0;
    requests.push_back(
        {work.address, haveCopy ? work.state.etag : "", haveCopy ? work.state.lastModified : ""});
    requested.push_back(i);
  }
  // Without libcurl no web feed is asked, and each keeps its state as it was.
  std::string unavailable;
  if (!requests.empty() && !curlLibrary(unavailable)) {
    std::vector<FeedWork*> works;
    works.reserve(requested.size());
    for (std::size_t index : requested) works.push_back(&record.works[index]);
    reportHeldBack(run, "web feeds", unavailable, works, "news fetching failed");
    return;
  }
  fetchAll(requests, run.limits, [&](std::size_t index, FetchResult& result) {
    takeResult(run, record.works[requested[index]], result);
  });
  reportHostFailures(record);
}

void sayNotWritten(Run& run, const std::string& bulletin, const std::string& error) {
  sayFailure(run, bulletin + " not written: " + error);
  logEvent("news bulletin not written: " + bulletin + ": " + error);
}

// A bulletin is written again when it is missing or empty, when NEWS.DEF is newer, when
// there is no news store yet (so that the store holds every bulletin), or when what its
// feeds' kept copies are differs from what it was built from.
void writeBulletin(RunRecord& record, const std::string& bulletin,
                   std::optional<std::int64_t> defTime) {
  Run& run = record.run;
  const std::string& stateDir = run.stateDir;
  const MenuEntry* entry = menuEntryForBulletin(bulletin);
  std::string file = lookUpFile(bulletin);
  std::optional<std::int64_t> fileTime = modifiedTime(file);
  std::vector<FeedWork*> its;
  std::vector<BuiltFromLine> copies;  // what its feeds' kept copies are now
  for (const FeedSource& source : record.def.feeds) {
    if (source.bulletin != bulletin) continue;
    FeedWork& work = record.works[record.workOf[source.address]];
    its.push_back(&work);
    copies.push_back({source.address, source.maxItems, source.maxDays,
                      work.state.goodAt > 0 ? goodCopyIdentity(stateDir, work.address) : ""});
  }
  bool rebuild = record.printed || record.noStore || !fileTime || isEmptyFile(file) ||
                 (defTime && *defTime > *fileTime) ||
                 loadBuiltFrom(stateDir, bulletin) != builtFromText(copies);
  if (!rebuild) return;
  std::vector<BulletinFeed> feeds;
  std::vector<const FeedWork*> feedWorks;  // beside feeds
  std::size_t line = 0;
  for (const FeedSource& source : record.def.feeds) {
    if (source.bulletin != bulletin) continue;
    const Feed* feed = feedFor(run, *its[line]);
    if (feed) {
      feeds.push_back({feed, source.maxItems, source.maxDays});
      feedWorks.push_back(its[line]);
    }
    copies[line].copy = feed ? goodCopyIdentity(stateDir, its[line]->address) : "";
    ++line;
  }
  if (feeds.empty() && record.printed) {
    sayFailure(run,
               bulletin + ": none of its feeds has a good copy yet, so there is nothing to print");
    return;
  }
  if (feeds.empty()) {
    say(run, bulletin + ": left as it is, since none of its feeds has a good copy yet");
    return;
  }
  Bulletin rendered = renderBulletin(categoryTitle(*entry), feeds, run.now);
  for (std::size_t index : rendered.newestOnly) {
    const std::string& address = feedWorks[index]->shown;
    std::string days = std::to_string(feeds[index].maxDays);
    say(run, address + ": no item of the last " + days + " days (days=" + days + "), so " +
                 bulletin + " keeps its newest ones");
    logEvent("news feed has no item of the last " + days + " days: " + address + "; " + bulletin +
             " keeps its newest ones");
  }
  const std::string& bytes = rendered.bytes;
  if (record.printed) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
    return;
  }
  Replacement replacement = writeReplacement(file, bytes);
  if (!replacement.error.empty()) {
    sayNotWritten(run, bulletin, replacement.error);
    return;
  }
  // The store describes the new file before it takes the name, so a run killed between
  // the two must leave a record that has the next run build the bulletin again (a run
  // that found no store writes a bulletin its record already matches). Where the record
  // cannot be written, its save once the file is in place fails and says so.
  std::string builtFrom = builtFromText(copies);
  if (loadBuiltFrom(stateDir, bulletin) == builtFrom) saveBuiltFrom(stateDir, bulletin, "");
  record.stored.push_back(storedBulletin(bulletin, replacement.temporary, feeds, run.now));
  record.pending.push_back({bulletin, std::move(replacement), std::move(builtFrom),
                            shown(run, file) + ": written, " + counted(rendered.items, "item") +
                                " from " + std::to_string(rendered.feedsShown) + " of its " +
                                counted(its.size(), "feed")});
}

void writeBulletins(RunRecord& record) {
  std::optional<std::int64_t> defTime = modifiedTime(record.defName);
  record.noStore = !modifiedTime(lookUpFile(newsStoreName));
  for (const std::string& bulletin : record.bulletins) writeBulletin(record, bulletin, defTime);
}

// The news store's records of the bulletins written, for the door's news view, committed
// before any of them takes its name: a door that finds a new bulletin finds its record.
// A store that cannot be written keeps no bulletin back.
void writeStore(RunRecord& record) {
  if (record.stored.empty()) return;
  record.storeError = writeNewsStore(lookUpFile(newsStoreName), record.stored);
}

// The written bulletins take their names, and what each was built from is kept.
void placeBulletins(RunRecord& record) {
  Run& run = record.run;
  for (const PendingBulletin& pending : record.pending) {
    const std::string& bulletin = pending.name;
    if (std::string error = finishReplacement(pending.replacement); !error.empty()) {
      sayNotWritten(run, bulletin, error);
      continue;
    }
    if (std::string unkept = saveBuiltFrom(run.stateDir, bulletin, pending.builtFrom);
        !unkept.empty()) {
      sayFailure(run, "the record of what " + bulletin + " was built from cannot be kept: " +
                          unkept + " (the next run builds it again)");
      logEvent("news state not kept: " + bulletin + ": " + unkept);
    }
    record.written.push_back(bulletin);
    say(run, pending.written);
  }
  if (!record.storeError.empty()) {
    sayFailure(run, "the news store not written: " + record.storeError);
    logEvent("news store not written: " + record.storeError);
  }
}

// The run's one line in the call log, and on a terminal with its time.
void reportRun(const RunRecord& record) {
  const Run& run = record.run;
  auto ended = [&](Outcome outcome) {
    return std::count_if(record.works.begin(), record.works.end(),
                         [&](const FeedWork& work) { return work.outcome == outcome; });
  };
  char summary[160];
  std::snprintf(summary, sizeof summary,
                "%zu feeds: %td new, %td unchanged, %td not due, %td waiting, %td failed",
                record.works.size(), ended(Outcome::New), ended(Outcome::Unchanged),
                ended(Outcome::NotDue), ended(Outcome::Waiting), ended(Outcome::Failed));
  std::string how = run.options.print   ? " (--print " + std::string(record.printed->fileName) + ")"
                    : run.options.force ? " (--force)"
                                        : "";
  const std::string writtenText =
      "; bulletins written: " + (record.written.empty() ? "none" : joinedNames(record.written));
  logEvent("news run" + how + ": " + summary + writtenText);
  char seconds[32];
  std::snprintf(
      seconds, sizeof seconds, "%.2f s",
      std::chrono::duration<double>(std::chrono::steady_clock::now() - record.start).count());
  say(run, std::string(summary) + writtenText + "; " + seconds);
}

}  // namespace

int runNews(const NewsOptions& options, const std::string& stateDir,
            const std::string& shownDoorDir, const FetchLimits& limits) {
  // Messages that print the door directory's names directly show no control character.
  RunRecord record(Run{options, stateDir, controlsAsQuestionMarks(shownDoorDir), limits});
  Run& run = record.run;
  run.now = std::time(nullptr);
  run.progress = options.print ? stderr : stdout;
  run.showProgress = !options.quiet && !options.check && isatty(fileno(run.progress));

  readNewsDef(record);
  if (options.check) return checkNewsDef(run, record.def, record.defName);
  if (std::optional<int> status = refusedSetUp(record)) return *status;
  if (std::optional<int> status = takeLock(record)) return *status;
  removeLeftovers(record);
  gatherFeeds(record);
  fetchFeeds(record);
  writeBulletins(record);
  writeStore(record);
  placeBulletins(record);
  reportRun(record);
  return run.failed ? exitFeedFailed : exitAllWell;
}

}  // namespace zaq
