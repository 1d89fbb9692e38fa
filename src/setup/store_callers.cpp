// Names come from drop files, so control characters in them are shown as '?'.
#include "setup/store_callers.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>

#include "core/wall_time_text.h"
#include "files/file_lookup.h"
#include "files/news_store.h"
#include "platform/system_clock.h"
#include "text/control_characters.h"

namespace zaq {

namespace {

std::string minuteOf(std::int64_t seconds) {
  const std::optional<WallTime> local = localWallTime(seconds);
  return local ? wallTimeText(*local, WallTimeForm::Minute) : std::string("?");
}

// The store's path, or none (said on `err`) when the door directory has none.
std::optional<std::string> existingStore(std::FILE* err) {
  const std::string path = lookUpFile(newsStoreName);
  struct stat status {};
  if (lstat(path.c_str(), &status) == 0) return path;
  std::fprintf(err, "zaqreader: no news store %s in the door directory; zaqnews makes it\n",
               controlsAsQuestionMarks(path).c_str());
  return std::nullopt;
}

}  // namespace

int listCallers(std::FILE* out, std::FILE* err) {
  std::optional<std::string> path = existingStore(err);
  if (!path) return 1;
  KnownCallers known = readKnownCallers(*path);
  if (!known.problem.empty()) {
    std::fprintf(err, "zaqreader: %s\n", controlsAsQuestionMarks(known.problem).c_str());
    return 1;
  }
  if (known.callers.empty()) {
    std::fprintf(out, "%s keeps no caller's news marks yet.\n",
                 controlsAsQuestionMarks(*path).c_str());
    return 0;
  }
  std::fprintf(out, "%-30s %-8s %-16s  %-16s  %s\n", "NAME", "RECORD", "FIRST CALL", "LAST CALL",
               "MARKS");
  for (const KnownCaller& caller : known.callers)
    std::fprintf(
        out, "%-30s %-8s %-16s  %-16s  %lld\n", controlsAsQuestionMarks(caller.name).c_str(),
        controlsAsQuestionMarks(caller.userRecord.empty() ? "-" : caller.userRecord).c_str(),
        minuteOf(caller.firstCall).c_str(), minuteOf(caller.lastCall).c_str(),
        static_cast<long long>(caller.marks));
  return 0;
}

int forgetCallerNamed(const std::string& name, std::FILE* out, std::FILE* err) {
  std::optional<std::string> path = existingStore(err);
  if (!path) return 1;
  Forgotten forgotten = forgetCaller(*path, name);
  const std::string shown = controlsAsQuestionMarks(name);
  if (!forgotten.problem.empty()) {
    std::fprintf(err, "zaqreader: %s\n", controlsAsQuestionMarks(forgotten.problem).c_str());
    return 1;
  }
  if (forgotten.callers == 0) {
    std::fprintf(err,
                 "zaqreader: %s knows no caller named \"%s\"; zaqreader --callers lists them\n",
                 controlsAsQuestionMarks(*path).c_str(), shown.c_str());
    return 1;
  }
  std::fprintf(out, "Forgot \"%s\": %d %s and %s news marks.\n", shown.c_str(), forgotten.callers,
               forgotten.callers == 1 ? "caller" : "callers (one per record number)",
               forgotten.callers == 1 ? "its" : "their");
  return 0;
}

}  // namespace zaq
