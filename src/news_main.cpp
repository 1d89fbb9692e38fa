// zaqnews: fills the door's bulletins from the feeds that NEWS.DEF names. main reads the
// command line, enters the door directory (the call log and the bulletins are found
// there, as the door finds them) and runs once; or, with --import-opml, prints NEWS.DEF
// lines for an OPML file and touches nothing.
#include <libxml/parser.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/call_log.h"
#include "files/paths.h"
#include "files/sysop_notes.h"
#include "files/whole_file.h"
#include "news/curl_library.h"
#include "news/news_options.h"
#include "news/news_run.h"
#include "news/news_state.h"
#include "news/opml_import.h"
#include "platform/platform.h"
#include "platform/system_clock.h"
#include "text/control_characters.h"

namespace {

// For the tests only: ZAQNEWS_TEST_CONNECT_MS and ZAQNEWS_TEST_FEED_MS shorten the
// connect and whole-feed time limits, so that a feed that times out costs a test a
// moment instead of half a minute. Values outside 1..limit are ignored.
void takeTestLimits(zaq::FetchLimits& limits) {
  auto shorten = [](const char* name, long& value) {
    const char* text = std::getenv(name);
    if (!text) return;
    long wanted = std::strtol(text, nullptr, 10);
    if (wanted > 0 && wanted < value) value = wanted;
  };
  shorten("ZAQNEWS_TEST_CONNECT_MS", limits.connectMs);
  shorten("ZAQNEWS_TEST_FEED_MS", limits.feedMs);
}

// --import-opml: the NEWS.DEF lines on standard output; a file that cannot be read or is
// no OPML is a wrong command line.
int importOpmlFile(const std::string& path) {
  constexpr std::size_t mostBytes = 8 * 1024 * 1024;
  zaq::WholeFile file = zaq::readWholeFile(path, mostBytes, true);
  std::string shownPath = zaq::controlsAsQuestionMarks(path);
  if (file.tooLarge) {
    std::fprintf(stderr, "zaqnews: --import-opml %s: larger than 8 MiB\n", shownPath.c_str());
    return zaq::exitUsage;
  }
  if (!file.error.empty()) {
    std::fprintf(stderr, "zaqnews: --import-opml: %s\n",
                 zaq::controlsAsQuestionMarks(file.error).c_str());
    return zaq::exitUsage;
  }
  xmlInitParser();
  zaq::OpmlImport import = zaq::importOpml(file.bytes);
  xmlCleanupParser();
  if (!import.ok) {
    std::fprintf(stderr, "zaqnews: --import-opml %s: %s\n", shownPath.c_str(),
                 zaq::controlsAsQuestionMarks(import.error).c_str());
    return zaq::exitUsage;
  }
  std::fputs(import.lines.c_str(), stdout);
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? zaq::exitAllWell : zaq::exitFeedFailed;
}

}  // namespace

int main(int argc, char** argv) {
  zaq::NewsOptions options = zaq::parseNewsOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options.error.empty()) {
    std::fprintf(stderr, "zaqnews: %s\n", options.error.c_str());
    return zaq::exitUsage;
  }
  if (options.help) {
    std::fputs(zaq::newsUsageText().c_str(), stdout);
    return zaq::exitAllWell;
  }
  if (options.version) {
    std::fputs(zaq::newsVersionText().c_str(), stdout);
    return zaq::exitAllWell;
  }
  if (options.importOpml) return importOpmlFile(*options.importOpml);
  std::string stateDir =
      options.stateDir.empty() ? zaq::defaultStateDirectory : zaq::absolutePath(options.stateDir);
  if (!options.doorDir.empty() && chdir(options.doorDir.c_str()) != 0) {
    std::fprintf(stderr, "zaqnews: cannot enter the door directory %s: %s\n",
                 zaq::controlsAsQuestionMarks(options.doorDir).c_str(), std::strerror(errno));
    return zaq::exitUsage;
  }
  // A reader of --print that goes away, or a server that closes its connection under
  // TLS, is an error of that write, not the end of the run.
  std::signal(SIGPIPE, SIG_IGN);
  zaq::SystemClock clock;
  zaq::platform.clock = &clock;
  zaq::callLog.node = "zaqnews";  // the call log's node field says which program wrote the line
  zaq::setNoteProgramName("zaqnews");
  zaq::FetchLimits limits;
  takeTestLimits(limits);
  xmlInitParser();  // libcurl is loaded and set up by the first fetch (news/fetch.cpp)
  int status = zaq::runNews(options, stateDir, options.doorDir, limits);
  xmlCleanupParser();
  if (const zaq::CurlLibrary* curl = zaq::loadedCurlLibrary()) curl->globalCleanup();
  return status;
}
