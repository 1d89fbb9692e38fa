// One run of zaqnews: NEWS.DEF read, the due feeds fetched at once, the new copies kept
// in the state directory, and every bulletin that is not what its feeds' kept copies
// make rebuilt from them and replaced whole. Each feed's outcome is shown on a terminal;
// without one only failures are printed, so that cron mails only those. Every run and
// every failure goes to the call log.
#pragma once

#include "news/fetch.h"
#include "news/news_options.h"

namespace zaq {

// Exit statuses: every feed fetched or unchanged, a feed or a bulletin failed, a wrong
// command line or NEWS.DEF.
inline constexpr int exitAllWell = 0, exitFeedFailed = 1, exitUsage = 2;

// Runs in the current directory, the door directory (main has entered it); `stateDir`
// is absolute or relative to it, `shownDoorDir` is what messages put before the door's
// file names ("" for the current directory).
int runNews(const NewsOptions& options, const std::string& stateDir,
            const std::string& shownDoorDir, const FetchLimits& limits);

}  // namespace zaq
