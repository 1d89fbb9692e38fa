// The built zaqnews against the local feed server, run as cron and a sysop run it: what
// each kind of failure says and keeps, conditional requests and the minimum interval,
// Retry-After, the run lock, NEWS.DEF's messages, and what a terminal and cron see.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/menu_entries.h"
#include "e2e/door_process.h"
#include "e2e/news_support.h"
#include "files/news_store.h"
#include "news/feed_parser.h"
#include "support/environment.h"
#include "text/to_code_page_437.h"

namespace zaq::news_test {
namespace {

// Holds a feed server and a door directory for one test. A test writes NEWS.DEF, runs zaqnews and
// then checks its status and output, the requests the server saw and the files in the door
// directory. The runs of one test share that directory, so what one run keeps decides what the
// next one does.
class ZaqnewsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    server.put("good.xml", rssFeed("Good Feed", {{"Good news today", "http://example.org/1",
                                                  "All is well.", hoursAgo(1)}}));
  }
  void writeNewsDef(const std::string& text) const { door.write("NEWS.DEF", text); }
  // Builds one line of NEWS.DEF: the bulletin, the feed's address on the test server and, when
  // given, the settings, two spaces apart.
  std::string line(const std::string& bulletin, const std::string& path,
                   const std::string& settings = "") const {
    return bulletin + "  " + server.url(path) + (settings.empty() ? "" : "  " + settings) + "\n";
  }
  NewsRun run(const std::vector<std::string>& words = {}, bool onTerminal = false) const {
    return runZaqnews(door.path(), words, onTerminal);
  }
  // Tells a replaced file from one left alone even when the contents are equal. A name stat cannot
  // find gives 0, from the zeroed struct.
  ino_t inodeOf(const std::string& name) const {
    struct stat status {};
    stat((door.path() / name).c_str(), &status);
    return status.st_ino;
  }
  FeedServer server;
  DoorDirectory door;
};

// Nine feeds fail, each in its own way and for its own bulletin, beside three that work, so that
// one failure can neither hide another nor stop the good ones.
TEST_F(ZaqnewsRun, EachFailureSaysItsCauseAndKeepsItsBulletin) {
  struct Case {
    std::string bulletin, path, cause;
  };
  server.put("not-xml.xml", "<html><body><p>Moved<p>away</body></html>");
  server.put("broken.xml", "<rss><channel><title>x</title></chanel></rss>");
  const std::vector<Case> cases = {
      {"NEWS.ZAQ", "/status/404", "HTTP 404 Not Found"},
      {"LEGAL.ZAQ", "/status/500", "HTTP 500 Internal Server Error"},
      {"ISSUES.ZAQ", "/slow/good.xml", "timed out"},
      {"ENERGY.ZAQ", "/oversized", "larger than 8 MiB"},
      {"HEALTH.ZAQ", "/bomb", "larger than 8 MiB"},
      {"INSURE.ZAQ", "/redirect-to-file",
       "redirected to file:///etc/passwd, which is not an http: or https: address"},
      {"INTERNTL.ZAQ", "/redirect-loop/1", "more than 5 redirects"},
      {"PERSONAL.ZAQ", "/feeds/not-xml.xml", "not a usable feed"},
      {"REALTORS.ZAQ", "/feeds/broken.xml", "not a usable feed: line 1"},
  };
  std::string def = line("HEADLINE.ZAQ", "/feeds/good.xml") +
                    line("TECHNOL.ZAQ", "/redirect/good.xml") +
                    line("SPORTS.ZAQ", "/gzip/good.xml");
  for (const Case& c : cases) {
    def += line(c.bulletin, c.path);
    // An old text in place lets the test tell a bulletin left alone from one emptied, rewritten or
    // removed.
    door.write(c.bulletin, "THE OLD BULLETIN\r\n");
  }
  writeNewsDef(def);
  NewsRun result = run();
  // One failed feed is enough for status 1, even though three bulletins were written.
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out, "");
  std::string log = door.read("ZAQREAD.LOG");
  for (const Case& c : cases) {
    std::string said = server.url(c.path) + " (" + c.bulletin + "): ";
    // Cuts out the one line about this feed, from its address to the line's end, so that a cause
    // reported for another feed does not count.
    std::size_t at = result.err.find(said);
    ASSERT_NE(at, std::string::npos) << c.path << "\n" << result.err;
    std::string sentence = result.err.substr(at, result.err.find('\n', at) - at);
    EXPECT_NE(sentence.find(c.cause), std::string::npos) << sentence;
    // The old bulletin is no good copy: the words mean a copy of the feed, and none of these was
    // ever fetched.
    EXPECT_NE(sentence.find("there is no good copy of it yet"), std::string::npos) << sentence;
    EXPECT_NE(log.find("node zaqnews news feed failed: " + server.url(c.path) + ": "),
              std::string::npos)
        << log;
    EXPECT_EQ(door.read(c.bulletin), "THE OLD BULLETIN\r\n") << c.bulletin;
  }
  // The good feed fills its bulletins, through a redirect and gzip too, while the slow one times
  // out.
  for (const char* bulletin : {"HEADLINE.ZAQ", "TECHNOL.ZAQ", "SPORTS.ZAQ"})
    EXPECT_NE(door.read(bulletin).find("Good news today"), std::string::npos) << bulletin;
  // 3 new and 9 failed make up the 12. The bulletins stand in the order of NEWS.DEF; in the door's
  // own list SPORTS.ZAQ comes before TECHNOL.ZAQ.
  EXPECT_NE(log.find("news run: 12 feeds: 3 new, 0 unchanged, 0 not due, 0 waiting, 9 failed; "
                     "bulletins written: "
                     "HEADLINE.ZAQ TECHNOL.ZAQ SPORTS.ZAQ"),
            std::string::npos)
      << log;
}

// A working feed whose newest item is older than days= keeps its newest items in the
// bulletin, and the run says so on a terminal and in the call log; a feed in a script
// code page 437 lacks gets a note.
TEST_F(ZaqnewsRun, AnAgeLimitNeverEmptiesABulletinAndTheRunSaysSo) {
  server.put(
      "old.xml",
      rssFeed("Old Feed", {{"A month ago", "http://example.org/m", "", hoursAgo(24 * 30)},
                           {"Two months ago", "http://example.org/t", "", hoursAgo(24 * 60)}}));
  server.put("chinese.xml", rssFeed("\u65b0\u95fb", {{"\u5317\u4eac\u7684\u65b0\u6865",
                                                      "http://example.org/c", "", hoursAgo(1)}}));
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/old.xml") + line("NEWS.ZAQ", "/feeds/chinese.xml"));
  NewsRun result = run({}, true);
  EXPECT_EQ(result.status, 0) << result.out;
  std::string bulletin = door.read("HEADLINE.ZAQ");
  EXPECT_NE(bulletin.find("A month ago"), std::string::npos) << bulletin;
  EXPECT_NE(bulletin.find("Two months ago"), std::string::npos) << bulletin;
  EXPECT_EQ(bulletin.find("No news at present."), std::string::npos) << bulletin;
  std::string said =
      server.url("/feeds/old.xml") +
      ": no item of the last 14 days (days=14), so HEADLINE.ZAQ keeps its newest ones";
  EXPECT_NE(result.out.find(said), std::string::npos) << result.out;
  std::string log = door.read("ZAQREAD.LOG");
  EXPECT_NE(log.find("news feed has no item of the last 14 days: " + server.url("/feeds/old.xml")),
            std::string::npos)
      << log;
  std::string note = server.url("/feeds/chinese.xml") +
                     ": most of its titles (1 of 1) are in a script code page 437 lacks";
  EXPECT_NE(result.out.find(note), std::string::npos) << result.out;
  EXPECT_NE(log.find("news feed unshowable: " + note), std::string::npos) << log;
}

// --import-opml as a sysop uses it: its lines written to NEWS.DEF pass --check and fill
// bulletins; a file that cannot be read or is no OPML is a wrong command line.
TEST_F(ZaqnewsRun, ImportOpmlPrintsNewsDefLinesThatARunTakes) {
  std::string opml =
      "<?xml version='1.0'?><opml version='2.0'><body><outline text='Sports'>"
      "<outline text='Good' xmlUrl='" +
      server.url("/feeds/good.xml") + "'/></outline><outline text='Elsewhere' xmlUrl='" +
      server.url("/feeds/other.xml") + "'/></body></opml>";
  door.write("export.opml", opml);
  NewsRun imported = run({"--import-opml", "export.opml"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  EXPECT_NE(imported.out.find("SPORTS.ZAQ  " + server.url("/feeds/good.xml") + "\n"),
            std::string::npos)
      << imported.out;
  EXPECT_NE(imported.out.find("\n# " + server.url("/feeds/other.xml") + "\n"), std::string::npos)
      << imported.out;
  EXPECT_TRUE(server.requests().empty());  // nothing fetched
  EXPECT_FALSE(door.exists("ZAQREAD.LOG"));
  writeNewsDef(imported.out);
  NewsRun check = run({"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  NewsRun filled = run();
  EXPECT_EQ(filled.status, 0) << filled.err;
  EXPECT_NE(door.read("SPORTS.ZAQ").find("Good news today"), std::string::npos);

  NewsRun missing = run({"--import-opml", "nowhere.opml"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.find("zaqnews: --import-opml: nowhere.opml: No such file or directory"), 0u)
      << missing.err;
  door.write("feed.xml", "<rss version='2.0'><channel/></rss>");
  NewsRun wrong = run({"--import-opml", "feed.xml"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, "zaqnews: --import-opml feed.xml: not an OPML file (root element <rss>)\n");
  NewsRun both = run({"--import-opml", "export.opml", "--check"});
  EXPECT_EQ(both.status, 2);
  EXPECT_NE(both.err.find("--import-opml goes with no --check or --print"), std::string::npos);
}

// A host that gives no answer costs one line, naming the feeds it holds back, however
// many feeds it has; the other feeds go on.
// A port bound but never listening on: every connection to it is refused at once.
struct RefusingPort {
  RefusingPort() {
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
      throw std::runtime_error("bind");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  }
  ~RefusingPort() { close(fd); }
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string port() const { return std::to_string(ntohs(address.sin_port)); }
  std::string url() const { return "http://127.0.0.1:" + port(); }

  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
};

TEST_F(ZaqnewsRun, AHostThatIsDownGivesOneLineForAllItsFeeds) {
  RefusingPort refusing;
  std::string down = refusing.url();
  writeNewsDef("HEADLINE.ZAQ " + down + "/a.xml\nNEWS.ZAQ " + down + "/b.xml\nLEGAL.ZAQ " + down +
               "/c.xml\n" + line("SPORTS.ZAQ", "/feeds/good.xml"));
  NewsRun result = run();
  EXPECT_EQ(result.status, 1);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < result.err.size(); at = end + 1) {
    end = std::min(result.err.find('\n', at), result.err.size());
    lines.push_back(result.err.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 1u) << result.err;
  EXPECT_EQ(lines[0].find("zaqnews: 127.0.0.1:" + refusing.port() + ": "), 0u) << lines[0];
  for (const char* feed : {"/a.xml (HEADLINE.ZAQ)", "/b.xml (NEWS.ZAQ)", "/c.xml (LEGAL.ZAQ)"})
    EXPECT_NE(lines[0].find(down + feed), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("it holds back 3 feeds"), std::string::npos) << lines[0];
  EXPECT_NE(door.read("SPORTS.ZAQ").find("Good news today"), std::string::npos);
  std::string log = door.read("ZAQREAD.LOG");
  EXPECT_NE(log.find("news host failed: 127.0.0.1:"), std::string::npos) << log;
  EXPECT_NE(log.find("3 failed"), std::string::npos) << log;
}

// More feeds of one host than may connect at once, all refused in one go: the ones that
// waited for room are asked too, and fail with the host's cause, not left unfinished.
TEST_F(ZaqnewsRun, FeedsWaitingForTheirHostAreAskedWhenTheFirstOnesEndTogether) {
  RefusingPort refusing;
  std::string def;
  for (std::size_t feed = 0; feed < 8; ++feed)
    def += std::string(menuEntries[feed].fileName) + " " + refusing.url() + "/" +
           std::to_string(feed) + ".xml\n";
  writeNewsDef(def);
  NewsRun result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err.find("not finished"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("it holds back 8 feeds"), std::string::npos) << result.err;
}

// A 301 or 308 is said once, with the address to put in NEWS.DEF, even to cron; a chain
// that goes on through a temporary redirect names the last permanent step.
TEST_F(ZaqnewsRun, APermanentRedirectIsReportedOnceWithTheNewAddress) {
  writeNewsDef(
      line("HEADLINE.ZAQ", "/moved/301/good.xml") + line("NEWS.ZAQ", "/moved/308/good.xml") +
      line("SPORTS.ZAQ", "/moved-to-redirect/good.xml") + line("TRAVEL.ZAQ", "/redirect/good.xml"));
  NewsRun first = run();
  EXPECT_EQ(first.status, 0) << first.err;
  for (auto [from, to] : {std::pair{"/moved/301/good.xml", "/feeds/good.xml"},
                          {"/moved/308/good.xml", "/feeds/good.xml"},
                          {"/moved-to-redirect/good.xml", "/redirect/good.xml"}})
    EXPECT_NE(first.out.find("zaqnews: " + server.url(from) + " has moved for good (HTTP 301 or " +
                             "308) to " + server.url(to) + "; put the new address in NEWS.DEF\n"),
              std::string::npos)
        << first.out;
  EXPECT_EQ(first.out.find("/redirect/good.xml has moved"), std::string::npos) << first.out;
  EXPECT_NE(door.read("ZAQREAD.LOG")
                .find("news feed moved: " + server.url("/moved/301/good.xml") + " to " +
                      server.url("/feeds/good.xml")),
            std::string::npos);
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Good news today"), std::string::npos);
  NewsRun again = run({"--force"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out + again.err, "");  // said once
}

// A user name and password in an address are never written: messages, the call log,
// --check and the state directory show "user:***@".
TEST_F(ZaqnewsRun, APasswordInAnAddressIsWrittenNowhere) {
  auto withPassword = [&](const std::string& path) {
    std::string url = server.url(path);
    return url.replace(url.find("://") + 3, 0, "reader:s3cret@");
  };
  writeNewsDef("HEADLINE.ZAQ " + withPassword("/feeds/good.xml") + "\nNEWS.ZAQ " +
               withPassword("/status/404") + "\nLEGAL.ZAQ " + withPassword("/moved/301/good.xml") +
               "\n");
  NewsRun result = run({}, true);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Good news today"), std::string::npos);
  std::string shown = server.url("/status/404");
  shown.replace(shown.find("://") + 3, 0, "reader:***@");
  EXPECT_NE(result.out.find("zaqnews: " + shown + " (NEWS.ZAQ): HTTP 404"), std::string::npos)
      << result.out;
  std::string everything = result.out + result.err + door.read("ZAQREAD.LOG");
  for (const auto& entry : std::filesystem::directory_iterator(door.path() / ".zaqnews"))
    if (entry.path().extension() == ".state")
      everything += door.read(".zaqnews/" + entry.path().filename().string());
  EXPECT_EQ(everything.find("s3cret"), std::string::npos) << everything;
  EXPECT_NE(everything.find("reader:***@"), std::string::npos);
  // The move, kept without its password, is still said only once.
  NewsRun again = run({"--force"});
  EXPECT_EQ(again.out.find("has moved"), std::string::npos) << again.out;

  writeNewsDef("HEADLINE.ZAQ https://reader:s3cret@/feed.xml\n");
  NewsRun check = run({"--check"});
  EXPECT_EQ(check.status, 2);
  EXPECT_EQ((check.out + check.err).find("s3cret"), std::string::npos) << check.out << check.err;
  EXPECT_NE(check.out.find("\"https://reader:***@/feed.xml\""), std::string::npos) << check.out;
}

TEST_F(ZaqnewsRun, ConditionalRequestsAndTheMinimumInterval) {
  // The name is in lower case on purpose: the file written must still be HEADLINE.ZAQ.
  writeNewsDef(line("headline.zaq", "/feeds/good.xml"));
  NewsRun first = run();
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out + first.err, "");  // cron mails nothing when all went well
  ino_t written = inodeOf("HEADLINE.ZAQ");
  std::vector<std::string> asked = server.requests("/feeds/good.xml");
  ASSERT_EQ(asked.size(), 1u);
  // The space right after the equals sign means the header was empty: the first request has no
  // earlier copy to refer to.
  EXPECT_NE(asked[0].find("if-none-match= user-agent=zaqnews/" ZAQ_VERSION), std::string::npos)
      << asked[0];

  NewsRun early = run();  // within 15 minutes: not asked
  EXPECT_EQ(early.status, 0) << early.err;
  EXPECT_EQ(server.requests("/feeds/good.xml").size(), 1u);

  // --force overrides the minimum interval but still sends what the first answer gave, so the
  // server can say that nothing changed.
  NewsRun forced = run({"--force"});  // asked, conditionally: a 304, the bulletin untouched
  EXPECT_EQ(forced.status, 0) << forced.err;
  asked = server.requests("/feeds/good.xml");
  ASSERT_EQ(asked.size(), 2u);
  // The same text as in the first request must now be absent, which shows that a value was sent.
  EXPECT_EQ(asked[1].find("if-none-match= "), std::string::npos) << asked[1];
  EXPECT_EQ(inodeOf("HEADLINE.ZAQ"), written);

  server.put("good.xml",
             rssFeed("Good Feed", {{"Better news now", "http://example.org/2", "", hoursAgo(0)}}));
  NewsRun changed = run({"--force"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Better news now"), std::string::npos);
  // A changed bulletin has to be a new file, not the old one rewritten in place.
  EXPECT_NE(inodeOf("HEADLINE.ZAQ"), written);
}

TEST_F(ZaqnewsRun, RetryAfterIsHonouredByTheRunsThatFollow) {
  writeNewsDef(line("HEADLINE.ZAQ", "/busy") + line("NEWS.ZAQ", "/unavailable"));
  NewsRun first = run();
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find("HTTP 429 Too Many Requests (not asked again before "),
            std::string::npos)
      << first.err;
  EXPECT_NE(first.err.find("HTTP 503 Service Unavailable (not asked again before "),
            std::string::npos)
      << first.err;
  // --force does not override Retry-After. A feed that is only waiting is no failure, so the
  // status is 0 although the run before gave 1.
  NewsRun forced = run({"--force"}, true);
  EXPECT_EQ(forced.status, 0) << forced.out;
  EXPECT_NE(forced.out.find(server.url("/busy") + ": not asked before "), std::string::npos)
      << forced.out;
  // Still one request each after two runs: the second never reached the server.
  EXPECT_EQ(server.requests("/busy").size(), 1u);
  EXPECT_EQ(server.requests("/unavailable").size(), 1u);
}

// The kept copy of a Latin-2 feed whose charset only HTTP gave is read in that charset
// (0xB3 is "ł" there, and "³" in Latin-1 and Windows-1252).
TEST_F(ZaqnewsRun, ABulletinIsBuiltFromTheFeedsThatWorkedAndTheLastGoodCopies) {
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows, and the a and d of the next word are such digits.
  server.put("other.xml",
             "<rss version=\"2.0\"><channel><title>Other Feed</title><item><title>\xb3"
             "adna "
             "story</title><link>http://example.org/o</link></item></channel></rss>");
  // Two lines with the same bulletin name feed one bulletin from both addresses.
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml") +
               line("HEADLINE.ZAQ", "/charset/ISO-8859-2/other.xml"));
  ASSERT_EQ(run().status, 0);
  // From here on this feed answers 404 while the other has a new story, so the next bulletin has
  // to join a fresh copy with a kept one.
  server.remove("other.xml");
  server.put("good.xml",
             rssFeed("Good Feed", {{"Fresh story", "http://example.org/f", "", hoursAgo(0)}}));
  NewsRun second = run({"--force"});
  // The run counts as failed even though the bulletin was written, since one of its feeds could
  // not be fetched.
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("HTTP 404 Not Found; the last good copy, of "), std::string::npos)
      << second.err;
  std::string bulletin = door.read("HEADLINE.ZAQ");
  EXPECT_NE(bulletin.find("Fresh story"), std::string::npos) << bulletin;
  // Code page 437 has no ł, so it is written as l. Read in the wrong charset, the byte would be a
  // superscript three and this word would not appear.
  EXPECT_NE(bulletin.find("ladna story"), std::string::npos) << bulletin;
}

TEST_F(ZaqnewsRun, ASecondRunAtOnceSaysSoAndDoesNothing) {
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml"));
  // The directory has to exist first, as open creates the lock file but not the directory around
  // it.
  std::filesystem::create_directory(door.path() / ".zaqnews");
  int lock = open((door.path() / ".zaqnews/lock").c_str(), O_RDWR | O_CREAT, 0644);
  // The test itself plays the other run. An flock belongs to the open file, so zaqnews, opening
  // the same path again, meets it as a conflict.
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  NewsRun result = run();
  // Closing the descriptor releases the lock, so this must come after the run.
  close(lock);
  // Meeting another run is no failure: the status is 0 and the message goes to standard output.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "zaqnews: another zaqnews run is at work in this door directory; nothing done\n");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(door.exists("HEADLINE.ZAQ"));
}

TEST_F(ZaqnewsRun, AWrongNewsDefStopsTheRunWithItsLineAndAFix) {
  writeNewsDef("# news\n" + line("HEADLINE.ZAQ", "/feeds/good.xml") + "SPORT.ZAQ " +
               server.url("/feeds/good.xml") + "\r\n" +
               line("NEWS.ZAQ", "/feeds/good.xml", "items=0 colour=red") +
               "WEATHER.ZAQ file:today.xml\n");
  NewsRun result = run();
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err,
            "zaqnews: NEWS.DEF line 3: \"SPORT.ZAQ\" is not one of the door's bulletins\n"
            "  fix: begin the line with one of HEADLINE.ZAQ NEWS.ZAQ LEGAL.ZAQ ISSUES.ZAQ "
            "ENERGY.ZAQ HEALTH.ZAQ "
            "INSURE.ZAQ INTERNTL.ZAQ PERSONAL.ZAQ REALTORS.ZAQ SPORTS.ZAQ TECHNOL.ZAQ TRAVEL.ZAQ "
            "TELECOM.ZAQ "
            "TRENDS.ZAQ BANKING.ZAQ WEATHER.ZAQ BONUS.ZAQ ADVERTIS.ZAQ\n"
            "zaqnews: NEWS.DEF line 4: \"items=0\" is out of range\n"
            "  fix: write items=N, N from 1 to 30: how many of the feed's newest items to take\n"
            "zaqnews: NEWS.DEF line 4: unknown setting \"colour\"\n"
            "  fix: the settings are items=N, days=N, every=MINUTES\n"
            "zaqnews: NEWS.DEF line 5: the address \"file:today.xml\" is not an absolute path\n"
            "  fix: write the file's absolute path: file:///var/lib/news/feed.xml\n");
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(door.exists("HEADLINE.ZAQ"));
  EXPECT_NE(door.read("ZAQREAD.LOG")
                .find("news run: NEWS.DEF line 3: \"SPORT.ZAQ\" is not one of the door's "
                      "bulletins; nothing fetched"),
            std::string::npos);

  NewsRun check = run({"--check"});
  EXPECT_EQ(check.status, 2);
  std::string sameProblems = result.err;  // on standard output, without the program's name
  for (std::size_t at; (at = sameProblems.find("zaqnews: ")) != std::string::npos;)
    sameProblems.erase(at, 9);
  EXPECT_EQ(check.out, sameProblems);
  EXPECT_NE(check.out.find("NEWS.DEF line 5: the address"), std::string::npos) << check.out;

  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml") +
               "WEATHER.ZAQ file:///nonexistent/today.xml days=0\n");
  check = run({"--check"});
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_EQ(check.out,
            "NEWS.DEF: 2 feeds for 2 bulletins (HEADLINE.ZAQ WEATHER.ZAQ), no problem found\n"
            "note: line 2: /nonexistent/today.xml: No such file or directory (a run counts this "
            "feed as failed until it can be read)\n" +
                std::string(geteuid() == 0 ? "note: running as root, zaqnews makes its new files "
                                             "root's; run it as the BBS's user\n"
                                           : ""));
  EXPECT_TRUE(server.requests().empty());

  // A NUL or a line too long to read whole is a wrong line, never an address cut short.
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml") + "NEWS.ZAQ " +
               server.url("/feeds/good.xml") + std::string(1, '\0') + ".evil\n" + "TRAVEL.ZAQ " +
               server.url("/feeds/good.xml?") + std::string(70000, 'x') + "\n");
  for (const char* words : {"--check", ""}) {
    NewsRun wrong = run(std::string(words).empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{words});
    EXPECT_EQ(wrong.status, 2) << words;
    EXPECT_NE((wrong.out + wrong.err).find("NEWS.DEF line 2: holds a NUL byte\n  fix: "),
              std::string::npos)
        << wrong.out << wrong.err;
    EXPECT_NE((wrong.out + wrong.err).find("NEWS.DEF line 3: is longer than 65536 bytes\n"),
              std::string::npos);
  }
  EXPECT_TRUE(server.requests().empty());

  // A door directory whose name holds a control character is named with a '?' for it.
  std::filesystem::path odd = door.path() / "door\x1b[2J";
  std::filesystem::create_directory(odd);
  std::filesystem::copy_file(door.path() / "NEWS.DEF", odd / "NEWS.DEF");
  for (const char* words : {"--check", ""}) {
    std::vector<std::string> all{"--door-dir", odd.string()};
    if (*words) all.push_back(words);
    NewsRun named = run(all);
    EXPECT_EQ(named.status, 2) << words;
    EXPECT_NE((named.out + named.err).find("/door?[2J/NEWS.DEF line 2: holds a NUL byte"),
              std::string::npos)
        << named.out << named.err;
    EXPECT_FALSE(hasControlBytes(named.out + named.err)) << named.out << named.err;
  }

  std::filesystem::remove(door.path() / "NEWS.DEF");
  NewsRun missing = run();
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("zaqnews: NEWS.DEF: cannot be read: "), std::string::npos)
      << missing.err;
}

TEST_F(ZaqnewsRun, ATerminalSeesEachFeedAndQuietOnlyFailures) {
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml") + line("NEWS.ZAQ", "/status/404"));
  NewsRun shown = run({}, true);
  EXPECT_EQ(shown.status, 1);
  EXPECT_NE(shown.out.find(server.url("/feeds/good.xml") + ": new copy, 1 item, "),
            std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("HEADLINE.ZAQ: written, 1 item from 1 of its 1 feed"), std::string::npos)
      << shown.out;
  EXPECT_NE(shown.out.find("zaqnews: " + server.url("/status/404") + " (NEWS.ZAQ): HTTP 404"),
            std::string::npos);
  EXPECT_NE(shown.out.find(
                "2 feeds: 1 new, 0 unchanged, 0 not due, 0 waiting, 1 failed; bulletins written: "
                "HEADLINE.ZAQ; "),
            std::string::npos);

  NewsRun quiet = run({"--force", "--quiet"}, true);
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out.find(server.url("/feeds/good.xml")), std::string::npos) << quiet.out;
  EXPECT_NE(quiet.out.find("(NEWS.ZAQ): HTTP 404"), std::string::npos) << quiet.out;

  NewsRun cron = run({"--force"});
  EXPECT_EQ(cron.status, 1);
  EXPECT_EQ(cron.out, "");
  EXPECT_EQ(cron.err.find(server.url("/feeds/good.xml")), std::string::npos) << cron.err;
  EXPECT_NE(cron.err.find("(NEWS.ZAQ): HTTP 404"), std::string::npos) << cron.err;
}

TEST_F(ZaqnewsRun, PrintWritesTheBulletinToStandardOutputOnly) {
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml"));
  // The bulletin's name is taken in lower case here as well, and the text printed has the CR LF
  // line ends of the file.
  NewsRun printed = run({"--print", "headline.zaq"});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("Good news today\r\n"), std::string::npos) << printed.out;
  EXPECT_FALSE(door.exists("HEADLINE.ZAQ"));
  NewsRun written = run({"--force"});
  EXPECT_EQ(written.status, 0);
  // Only the number of lines is compared, so a difference within a line would pass.
  EXPECT_EQ(crLfLines(door.read("HEADLINE.ZAQ")).size(), crLfLines(printed.out).size());

  struct Case {
    std::vector<std::string> words;
    std::string said;
  };
  // Each of these ends with status 2. NEWS.ZAQ is a bulletin of the door, but NEWS.DEF has no line
  // for it at this point, which is a different mistake from an unknown name.
  for (const Case& c : std::vector<Case>{
           {{"--print", "FOO.ZAQ"}, "zaqnews: --print FOO.ZAQ: not one of the door's bulletins"},
           {{"--print", "NEWS.ZAQ"}, "zaqnews: --print NEWS.ZAQ: NEWS.DEF names no feed for it\n"},
           {{"--print"}, "zaqnews: option --print needs a value: --print BULLETIN\n"},
           {{"--frce"}, "zaqnews: unknown option --frce (zaqnews --help lists the options)\n"},
           {{"now"}, "zaqnews: unexpected word \"now\" (zaqnews --help lists the options)\n"},
           {{"--door-dir", "/nonexistent"},
            "zaqnews: cannot enter the door directory /nonexistent: No such file"},
       }) {
    NewsRun wrong = run(c.words);
    EXPECT_EQ(wrong.status, 2) << c.said;
    // Only the start is compared. A case that ends in a line break fixes its whole first line; the
    // others leave the rest of the line open.
    EXPECT_EQ(wrong.err.substr(0, c.said.size()), c.said);
  }

  // Now NEWS.ZAQ has a feed, but one that fails and has no kept copy: that is status 1, a failed
  // feed, and no longer 2.
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml") + line("NEWS.ZAQ", "/status/404"));
  NewsRun nothing = run({"--print", "NEWS.ZAQ"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_EQ(nothing.out, "");
  EXPECT_NE(
      nothing.err.find(
          "zaqnews: NEWS.ZAQ: none of its feeds has a good copy yet, so there is nothing to print"),
      std::string::npos)
      << nothing.err;
}

TEST_F(ZaqnewsRun, FileFeedsAreReadButNeverWaitedOn) {
  std::filesystem::path feed = door.path() / "local.xml";
  door.write("local.xml", rssFeed("Local", {{"Written here", "", "", ""}}));
  // Nobody writes to this FIFO, so a plain open for reading would block the run for good.
  ASSERT_EQ(mkfifo((door.path() / "pipe.xml").c_str(), 0600), 0);
  // One usable file beside four that are not: the FIFO, a device that never ends, a directory and
  // a missing path.
  writeNewsDef("WEATHER.ZAQ file://" + feed.string() + "\nBONUS.ZAQ file://" +
               (door.path() / "pipe.xml").string() +
               "\nTRENDS.ZAQ file:///dev/zero\nTRAVEL.ZAQ file://" + door.path().string() +
               "\nBANKING.ZAQ file:///nonexistent/feed.xml\n");
  NewsRun result = run();
  EXPECT_EQ(result.status, 1);
  // The usable file fills its bulletin although the other four fail.
  EXPECT_NE(door.read("WEATHER.ZAQ").find("Written here"), std::string::npos);
  for (const std::string& cause :
       {door.path().string() + "/pipe.xml is not a regular file (a FIFO)",
        std::string("/dev/zero is not a regular file (a device)"),
        door.path().string() + " is not a regular file (a directory)",
        std::string("/nonexistent/feed.xml: No such file or directory")})
    EXPECT_NE(result.err.find(cause), std::string::npos) << cause << "\n" << result.err;
  EXPECT_TRUE(server.requests().empty());
}

// Every fixture feed of the parser's tests, served and run through at once: each one
// either fills its bulletin in code page 437, 79 columns and CR LF without a control
// byte, or fails with its cause and leaves the bulletin alone.
// Every fixture feed of the parser's tests, as a server gives it, in bulletins of at most
// 19 feeds a run: a bulletin with lines a caller's screen shows and every title whole,
// or a failure that names the parser's cause.
TEST_F(ZaqnewsRun, EachFixtureFeedGivesAReadableBulletinOrAFailure) {
  std::vector<std::string> fixtures;
  for (const auto& entry : std::filesystem::directory_iterator(ZAQ_SOURCE_DIR "/tests/news/feeds"))
    fixtures.push_back(entry.path().filename().string());
  std::sort(fixtures.begin(), fixtures.end());
  std::size_t written = 0, failed = 0;
  std::vector<std::string> writtenFixtures;
  constexpr std::size_t bulletins = menuEntries.size() - 1;  // the last entry is the return
  for (std::size_t first = 0; first < fixtures.size(); first += bulletins) {
    std::size_t count = std::min(bulletins, fixtures.size() - first);
    std::string def;
    std::vector<std::string> documents;
    for (std::size_t i = 0; i < count; ++i) {
      std::ifstream in(ZAQ_SOURCE_DIR "/tests/news/feeds/" + fixtures[first + i], std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      documents.push_back(bytes.str());
      server.put(fixtures[first + i], documents.back());
      def += line(std::string(menuEntries[i].fileName), "/feeds/" + fixtures[first + i], "days=0");
    }
    for (std::size_t i = 0; i < bulletins; ++i)
      std::filesystem::remove(door.path() / menuEntries[i].fileName);
    writeNewsDef(def);
    NewsRun result = run();
    std::size_t failedHere = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string& fixture = fixtures[first + i];
      std::string bulletin(menuEntries[i].fileName);
      if (!door.exists(bulletin)) {
        ++failedHere;
        EXPECT_NE(result.err.find("/feeds/" + fixture + " (" + bulletin + "): not a usable feed: "),
                  std::string::npos)
            << fixture << "\n"
            << result.err;
        continue;
      }
      ++written;
      writtenFixtures.push_back(fixture);
      std::string bytes = door.read(bulletin);
      EXPECT_FALSE(hasControlBytes(bytes)) << fixture;
      std::string joined;
      for (const std::string& text : crLfLines(bytes)) {
        EXPECT_LE(text.size(), 79u) << fixture;
        joined += text + " ";
      }
      ParsedFeed parsed = parseFeed(documents[i], "");
      ASSERT_TRUE(parsed.ok) << fixture;
      for (const FeedItem& item : parsed.feed.items) {
        if (item.title.empty()) continue;
        EXPECT_NE(joined.find(toCodePage437(item.title) + " "), std::string::npos)
            << fixture << ": " << item.title << "\n"
            << bytes;
      }
    }
    EXPECT_EQ(result.status, failedHere == 0 ? 0 : 1) << result.err;
    failed += failedHere;
  }
  for (const char* feed :
       {"atom.xml", "rss1.rdf", "rss2.xml", "latin1.xml", "windows1252.xml",
        "leading-blank-line.xml", "bom-blank-line.xml", "html-entities.xml", "mislabelled-utf8.xml",
        "xhtml-wrapped-feed.xml", "long-title.xml", "youtube-media.xml", "cyrillic-greek.xml",
        "json-feed.json", "podcast-shared-link.xml"})
    EXPECT_NE(std::find(writtenFixtures.begin(), writtenFixtures.end(), feed),
              writtenFixtures.end())
        << feed;
  EXPECT_EQ(written + failed, fixtures.size());
}

TEST_F(ZaqnewsRun, AServerWhoseCertificateDoesNotVerifyIsAFailure) {
  // A second server, speaking TLS; the fixture's own takes no part in this test.
  FeedServer tls(true);
  tls.put("good.xml", rssFeed("Secure", {{"Unseen", "http://example.org/s", "", hoursAgo(1)}}));
  writeNewsDef("HEADLINE.ZAQ " + tls.url("/feeds/good.xml") + "\n");
  NewsRun result = run();
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(
      result.err.find(tls.url("/feeds/good.xml") + " (HEADLINE.ZAQ): SSL certificate problem: "),
      std::string::npos)
      << result.err;
  // The connection has to be given up before a request is sent, so the server has seen none.
  EXPECT_TRUE(tls.requests().empty());
  EXPECT_FALSE(door.exists("HEADLINE.ZAQ"));
}

TEST_F(ZaqnewsRun, AStateDirectoryElsewhereHoldsTheCopiesAndTheLock) {
  DoorDirectory elsewhere;
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml"));
  NewsRun result = run({"--state-dir", elsewhere.path().string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(door.exists("HEADLINE.ZAQ"));
  EXPECT_FALSE(door.exists(".zaqnews"));
  // The lock lies directly in the directory given, without a .zaqnews directory in between.
  EXPECT_TRUE(elsewhere.exists("lock"));
  std::size_t kept = 0;
  for (const auto& entry : std::filesystem::directory_iterator(elsewhere.path()))
    kept += entry.path().extension() == ".feed";
  EXPECT_EQ(kept, 1u);
}

std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A state directory others may write in steers the runs: it is refused with its fix. And
// what a state file says is trusted no further than a server's own answer.
TEST_F(ZaqnewsRun, AStateDirectoryOthersMayWriteIsRefusedAndItsWaitsAreCapped) {
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml"));
  std::filesystem::path state = door.path() / ".zaqnews";
  std::filesystem::create_directory(state);
  ASSERT_EQ(chmod(state.c_str(), 0777), 0);
  NewsRun open = run();
  EXPECT_EQ(open.status, 1);
  EXPECT_EQ(open.err,
            "zaqnews: the state directory .zaqnews is writable by its group, who could "
            "stop or hold back the runs; nothing fetched\n  fix: chmod go-w .zaqnews\n");
  EXPECT_TRUE(server.requests().empty());
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(state.c_str(), 0755), 0);
    ASSERT_EQ(chown(state.c_str(), 65534, 65534), 0);
    NewsRun others = run();
    EXPECT_EQ(others.status, 1);
    EXPECT_NE(others.err.find("zaqnews: the state directory .zaqnews belongs to "),
              std::string::npos)
        << others.err;
    EXPECT_NE(others.err.find(", not to root who runs zaqnews; nothing fetched\n  fix: run "
                              "zaqnews as "),
              std::string::npos)
        << others.err;
    EXPECT_TRUE(server.requests().empty());
    ASSERT_EQ(chown(state.c_str(), 0, 0), 0);
  }
  ASSERT_EQ(chmod(state.c_str(), 0700), 0);
  ASSERT_EQ(run().status, 0);
  ASSERT_EQ(server.requests().size(), 1u);

  // A wait, then a request, planted a billion seconds ahead: a day's wait at most, and a
  // request counts as made now.
  std::filesystem::path kept;
  for (const auto& entry : std::filesystem::directory_iterator(state))
    if (entry.path().extension() == ".state") kept = entry.path();
  const std::string good = fileText(kept);
  auto plant = [&](const std::string& name, std::int64_t value) {
    std::string text = good;
    std::size_t at = text.find("\n" + name + " ") + name.size() + 2;
    text.replace(at, text.find('\n', at) - at, std::to_string(value));
    std::ofstream(kept) << text;
  };
  auto shownTimes = [](std::int64_t from, std::int64_t to) {
    std::vector<std::string> times;
    for (std::int64_t at = from; at <= to + 60; at += 60) {
      std::time_t time = static_cast<std::time_t>(std::min(at, to));
      std::tm parts{};
      localtime_r(&time, &parts);
      char text[32];
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &parts);
      times.push_back(text);
    }
    return times;
  };
  auto showsOneOf = [](const std::string& out, const std::string& before,
                       const std::vector<std::string>& times) {
    for (const std::string& time : times)
      if (out.find(before + time) != std::string::npos) return true;
    return false;
  };
  for (const char* name : {"not-before", "asked"}) {
    plant(name, std::time(nullptr) + 1000000000);
    std::int64_t from = std::time(nullptr);
    NewsRun held = run(name == std::string("asked") ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"--force"},
                       true);
    std::int64_t to = std::time(nullptr);
    EXPECT_EQ(held.status, 0) << held.out;
    if (name == std::string("not-before"))
      EXPECT_TRUE(showsOneOf(held.out, ": not asked before ", shownTimes(from + 86400, to + 86400)))
          << held.out;
    else
      EXPECT_TRUE(showsOneOf(held.out, "not due before ", shownTimes(from + 900, to + 900)))
          << held.out;
  }
  EXPECT_EQ(server.requests().size(), 1u);
}

// The kept copy that holds the text, if one does.
std::filesystem::path keptCopyHolding(const std::filesystem::path& state, const std::string& text) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(state, ignored))
    if (entry.path().extension() == ".feed" &&
        fileText(entry.path()).find(text) != std::string::npos)
      return entry.path();
  return {};
}

// Whatever cut the last run short, the next one leaves every bulletin built from its
// feeds' newest kept copies, whether or not it fetched anything.
TEST_F(ZaqnewsRun, ABulletinFollowsItsKeptCopiesAfterAnyRunThatFellShort) {
  server.put("other.xml",
             rssFeed("Other", {{"Other news", "http://example.org/o", "", hoursAgo(1)}}));
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml") + line("NEWS.ZAQ", "/delay/1000/other.xml"));
  ASSERT_EQ(run().status, 0);
  ino_t news = inodeOf("NEWS.ZAQ");
  std::filesystem::path state = door.path() / ".zaqnews";
  auto changeTo = [&](const std::string& title) {
    server.put("good.xml",
               rssFeed("Good Feed", {{title, "http://example.org/2", "", hoursAgo(0)}}));
  };

  // Killed after the new copy was kept, while the slower feed held the bulletins back.
  changeTo("Better news now");
  pid_t killed = startZaqnews(door.path(), {"--force"});
  for (int i = 0; i < 500 && keptCopyHolding(state, "Better news now").empty(); ++i) usleep(10000);
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  ASSERT_FALSE(keptCopyHolding(state, "Better news now").empty());
  ASSERT_EQ(door.read("HEADLINE.ZAQ").find("Better news now"), std::string::npos);
  NewsRun after = run();  // nothing is due
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Better news now"), std::string::npos);
  EXPECT_EQ(inodeOf("NEWS.ZAQ"), news);
  EXPECT_EQ(server.requests("/feeds/good.xml").size(), 2u);

  // --print takes the new copy and leaves the file; the next run writes it.
  changeTo("Printed news first");
  NewsRun printed = run({"--print", "HEADLINE.ZAQ", "--force"});
  EXPECT_NE(printed.out.find("Printed news first"), std::string::npos) << printed.err;
  EXPECT_EQ(door.read("HEADLINE.ZAQ").find("Printed news first"), std::string::npos);
  EXPECT_EQ(run().status, 0);
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Printed news first"), std::string::npos);

  // A bulletin the door made empty, when a caller picked it while it was missing.
  door.write("HEADLINE.ZAQ", "");
  EXPECT_EQ(run().status, 0);
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Printed news first"), std::string::npos);

  // A kept copy lost while its ETag is kept: asked without it, not answered 304 for ever.
  std::filesystem::remove(keptCopyHolding(state, "Printed news first"));
  NewsRun lost = run({"--force"});
  EXPECT_EQ(lost.status, 0) << lost.err;
  std::vector<std::string> asked = server.requests("/feeds/good.xml");
  EXPECT_NE(asked.back().find("if-none-match= "), std::string::npos) << asked.back();
  EXPECT_FALSE(keptCopyHolding(state, "Printed news first").empty());

  // What a write cut short left goes at the start of the next run, whatever it writes.
  door.write(".HEADLINE.ZAQ.a1B2c3", "cut");
  door.write(".zaqnews/.0123456789abcdef.feed.a1B2c3", "cut");
  door.write(".zaqnews/.HEADLINE.ZAQ.built.a1B2c3", "cut");
  EXPECT_EQ(run().status, 0);
  for (const char* name : {".HEADLINE.ZAQ.a1B2c3", ".zaqnews/.0123456789abcdef.feed.a1B2c3",
                           ".zaqnews/.HEADLINE.ZAQ.built.a1B2c3"})
    EXPECT_FALSE(door.exists(name)) << name;
  EXPECT_EQ(inodeOf("NEWS.ZAQ"), news);
}

// Whether the news store's record of the bulletin describes the file as it is now, as
// the door checks it before showing the news view.
bool storeDescribes(const std::filesystem::path& door, const std::string& bulletin) {
  NewsStoreRead read = readNewsStore((door / newsStoreName).string(), bulletin);
  struct stat status {};
  if (!read.bulletin || stat((door / bulletin).c_str(), &status) != 0) return false;
  return read.bulletin->fileSize == status.st_size &&
         read.bulletin->fileModifiedNs ==
             std::int64_t{status.st_mtim.tv_sec} * 1'000'000'000 + status.st_mtim.tv_nsec;
}

bool hasTemporaryOf(const std::filesystem::path& door, const std::string& bulletin) {
  for (const auto& entry : std::filesystem::directory_iterator(door))
    if (entry.path().filename().string().starts_with("." + bulletin + ".")) return true;
  return false;
}

// While the store is busy (doors writing callers' marks), a run's new bulletin waits in
// its temporary and the old one stays, described by the store; the new one takes the
// name only once the store holds its record. A run killed while it waits leaves the
// next run to clean up and build the bulletin.
TEST_F(ZaqnewsRun, ABulletinTakesItsNameOnlyOnceTheStoreDescribesIt) {
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml"));
  ASSERT_EQ(run().status, 0);
  ASSERT_TRUE(storeDescribes(door.path(), "HEADLINE.ZAQ"));
  sqlite3* opened = nullptr;
  ASSERT_EQ(sqlite3_open((door.path() / newsStoreName).c_str(), &opened), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> holder(opened, sqlite3_close);
  // A run that has written its bulletin and waits for the store, or has replaced it.
  auto startWhileTheStoreIsHeld = [&](const std::string& title) {
    server.put("good.xml",
               rssFeed("Good Feed", {{title, "http://example.org/2", "", hoursAgo(0)}}));
    EXPECT_EQ(sqlite3_exec(holder.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    pid_t started = startZaqnews(door.path(), {"--force"});
    for (int i = 0; i < 2000 && !hasTemporaryOf(door.path(), "HEADLINE.ZAQ") &&
                    door.read("HEADLINE.ZAQ").find(title) == std::string::npos;
         ++i)
      usleep(10000);
    EXPECT_TRUE(hasTemporaryOf(door.path(), "HEADLINE.ZAQ"));
    EXPECT_EQ(door.read("HEADLINE.ZAQ").find(title), std::string::npos);
    EXPECT_TRUE(storeDescribes(door.path(), "HEADLINE.ZAQ"));
    return started;
  };

  pid_t killed = startWhileTheStoreIsHeld("Killed while it waited");
  kill(killed, SIGKILL);
  waitpid(killed, nullptr, 0);
  sqlite3_exec(holder.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  NewsRun after = run();  // nothing is due
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_FALSE(hasTemporaryOf(door.path(), "HEADLINE.ZAQ"));
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Killed while it waited"), std::string::npos);
  EXPECT_TRUE(storeDescribes(door.path(), "HEADLINE.ZAQ"));

  pid_t waiting = startWhileTheStoreIsHeld("Written once the store is free");
  sqlite3_exec(holder.get(), "ROLLBACK", nullptr, nullptr, nullptr);
  int status = -1;
  ASSERT_EQ(waitpid(waiting, &status, 0), waiting);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Written once the store is free"), std::string::npos);
  EXPECT_TRUE(storeDescribes(door.path(), "HEADLINE.ZAQ"));
  EXPECT_FALSE(hasTemporaryOf(door.path(), "HEADLINE.ZAQ"));
}

// A feed past a parse limit fails at once, saying which, and its last good copy stays;
// a kept copy past the limits (kept before them) is dropped, never parsed again.
TEST_F(ZaqnewsRun, AFeedPastAParseLimitFailsAndItsLastGoodCopyStays) {
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml"));
  ASSERT_EQ(run().status, 0);
  const std::string bulletin = door.read("HEADLINE.ZAQ");
  std::string hostile = "<rss version=\"2.0\"><channel><title>T</title><item";
  for (int i = 0; i < 100000; ++i) hostile += " a" + std::to_string(i) + "=\"1\"";
  hostile += "><title>x</title></item></channel></rss>";
  server.put("good.xml", hostile);
  NewsRun refused = run({"--force"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(" (HEADLINE.ZAQ): not a usable feed: an element has more than 256 "
                             "attributes, more than any feed needs; the last good copy, of "),
            std::string::npos)
      << refused.err;
  EXPECT_LT(refused.seconds, 5.0);
  EXPECT_EQ(door.read("HEADLINE.ZAQ"), bulletin);

  std::filesystem::path kept = keptCopyHolding(door.path() / ".zaqnews", "Good news today");
  ASSERT_FALSE(kept.empty());
  std::ofstream(kept, std::ios::binary) << hostile;
  door.write("HEADLINE.ZAQ", "");  // so that it is built from its kept copy
  NewsRun dropped = run();
  EXPECT_EQ(dropped.status, 1);
  EXPECT_NE(dropped.err.find(" (HEADLINE.ZAQ): its kept copy is dropped: not a usable feed: an "
                             "element has more than 256 attributes"),
            std::string::npos)
      << dropped.err;
  EXPECT_FALSE(std::filesystem::exists(kept));
  EXPECT_EQ(door.read("HEADLINE.ZAQ"), "");
  NewsRun again = run();
  EXPECT_EQ(again.status, 0) << again.err;  // nothing left to parse
  server.put("good.xml", rssFeed("Good Feed", {{"Good news again", "", "", hoursAgo(0)}}));
  EXPECT_EQ(run({"--force"}).status, 0);
  EXPECT_NE(server.requests("/feeds/good.xml").back().find("if-none-match= "), std::string::npos);
  EXPECT_NE(door.read("HEADLINE.ZAQ").find("Good news again"), std::string::npos);
}

TEST_F(ZaqnewsRun, ALostCallLogRecordIsSaidUnderItsOwnName) {
  writeNewsDef(line("HEADLINE.ZAQ", "/feeds/good.xml"));
  std::filesystem::create_directory(door.path() / "ZAQREAD.LOG");
  NewsRun result = run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err.find("zaqreader"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.substr(0, 36), "zaqnews: ZAQREAD.LOG: Is a directory") << result.err;
  EXPECT_NE(result.err.find("; record lost: "), std::string::npos) << result.err;
  EXPECT_TRUE(door.exists("HEADLINE.ZAQ"));
}

// A full disk stops a bulletin's write; once there is room, the next run writes it,
// though nothing new came. The door directory is a small tmpfs of its own.
TEST_F(ZaqnewsRun, ABulletinAFullDiskStoppedIsWrittenOnceThereIsRoom) {
  DoorDirectory mountPoint, state;
  if (mount("zaqtest", mountPoint.path().c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
  struct Unmount {
    const std::filesystem::path& at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{mountPoint.path()};
  const std::filesystem::path& small = mountPoint.path();
  std::ofstream(small / "NEWS.DEF") << line("HEADLINE.ZAQ", "/feeds/good.xml");
  std::ofstream(small / "HEADLINE.ZAQ") << "THE OLD BULLETIN\r\n";
  {
    std::ofstream filler(small / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (filler.write(block.data(), 4096) && filler.flush()) {
    }
  }
  NewsRun full = runZaqnews(small, {"--state-dir", state.path().string()});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("HEADLINE.ZAQ not written: "), std::string::npos) << full.err;
  EXPECT_EQ(fileText(small / "HEADLINE.ZAQ"), "THE OLD BULLETIN\r\n");
  std::filesystem::remove(small / "filler");
  NewsRun room = runZaqnews(small, {"--state-dir", state.path().string()});
  EXPECT_EQ(room.status, 0) << room.err;
  EXPECT_NE(fileText(small / "HEADLINE.ZAQ").find("Good news today"), std::string::npos);
  EXPECT_EQ(server.requests("/feeds/good.xml").size(), 1u);
  std::size_t left = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(small)) ++left;
  EXPECT_EQ(left, 4u);  // NEWS.DEF, HEADLINE.ZAQ, ZAQNEWS.DB and ZAQREAD.LOG: no temporary
}

// The largest "busy-here=N" or "busy-all=N" of the logged requests.
int mostBusy(const std::vector<std::string>& requests, const std::string& field) {
  int most = 0;
  for (const std::string& request : requests) {
    std::size_t at = request.find(field + "=");
    if (at != std::string::npos)
      most = std::max(most, std::atoi(request.c_str() + at + field.size() + 1));
  }
  return most;
}

// 19 hosts (ports) of five slow feeds each: at most 4 connections to a host and 64 in
// all, the rest waiting their turn within their time, and the hosts side by side. The
// feeds get 5 s each: a loaded machine's feed server may answer 76 requests slowly, and
// this test is about the caps, not the time-outs.
TEST_F(ZaqnewsRun, ConnectionsAreCappedPerHostAndInAllAndHostsGoOnTogether) {
  Environment feedTime("ZAQNEWS_TEST_FEED_MS", "5000");
  FeedServer hosts(false, 19);
  hosts.put("good.xml", rssFeed("Good Feed", {{"Good news today", "http://example.org/1",
                                               "All is well.", hoursAgo(1)}}));
  std::string def;
  for (std::size_t host = 0; host < 19; ++host)
    for (int feed = 0; feed < 5; ++feed)
      def += std::string(menuEntries[host].fileName) + " " +
             hosts.url("/delay/300/good.xml?" + std::to_string(feed), host) + "\n";
  writeNewsDef(def);
  NewsRun result = run();
  EXPECT_EQ(result.status, 0) << result.err;
  std::vector<std::string> asked = hosts.requests("/delay/");
  EXPECT_EQ(asked.size(), 95u);
  EXPECT_LE(mostBusy(asked, "busy-here"), 4);
  EXPECT_LE(mostBusy(asked, "busy-all"), 64);
  EXPECT_GT(mostBusy(asked, "busy-all"), 19);  // the hosts together, not one after another
  EXPECT_LT(result.seconds, 10.0);
  for (std::size_t host = 0; host < 19; ++host)
    EXPECT_TRUE(door.exists(std::string(menuEntries[host].fileName))) << host;
}

// libcurl and the libraries it brings are loaded only by a run that asks a web feed: not
// by a cron run of file: feeds, nor by one whose web feeds are not due, as the dynamic
// loader tells (LD_DEBUG=files writes each library it loads into LD_DEBUG_OUTPUT.PID).
TEST_F(ZaqnewsRun, OnlyARunThatAsksAWebFeedLoadsLibcurl) {
  DoorDirectory debug;
  Environment files("LD_DEBUG", "files");
  Environment output("LD_DEBUG_OUTPUT", (debug.path() / "ld").c_str());
  auto loadedLibcurl = [&] {
    bool loaded = false;
    int runs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(debug.path())) {
      ++runs;
      loaded = loaded || fileText(entry.path()).find(ZAQ_CURL_SONAME) != std::string::npos;
      std::filesystem::remove(entry.path());
    }
    EXPECT_EQ(runs, 1);
    return loaded;
  };
  door.write("local.xml", rssFeed("Local", {{"Written here", "", "", ""}}));
  std::string local = "WEATHER.ZAQ file://" + (door.path() / "local.xml").string() + "\n";
  writeNewsDef(local + line("HEADLINE.ZAQ", "/feeds/good.xml", "every=60"));
  NewsRun fetching = run();
  ASSERT_EQ(fetching.status, 0) << fetching.err;
  EXPECT_EQ(server.requests("/feeds/good.xml").size(), 1u);
  EXPECT_TRUE(loadedLibcurl());

  door.write("local.xml", rssFeed("Local", {{"Written again", "", "", ""}}));
  NewsRun notDue = run();  // the web feed waits an hour; the file: feed is read
  EXPECT_EQ(notDue.status, 0) << notDue.err;
  EXPECT_NE(door.read("WEATHER.ZAQ").find("Written again"), std::string::npos);
  EXPECT_EQ(server.requests("/feeds/good.xml").size(), 1u);
  EXPECT_FALSE(loadedLibcurl());

  writeNewsDef(local);
  NewsRun fileOnly = run();
  EXPECT_EQ(fileOnly.status, 0) << fileOnly.err;
  EXPECT_FALSE(loadedLibcurl());
}

// A system without libcurl: the web feeds fail in one line that names the library and
// the package to install, and are not asked; file: feeds are read. libcurl is hidden
// from zaqnews alone, in a mount namespace of this test's own where /dev/null lies over
// the library's file.
TEST_F(ZaqnewsRun, WithoutLibcurlTheWebFeedsFailInOneLineThatNamesTheFix) {
  void* curl = dlopen(ZAQ_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(curl, nullptr) << dlerror();
  link_map* map = nullptr;
  ASSERT_EQ(dlinfo(curl, RTLD_DI_LINKMAP, &map), 0);
  std::string library = map->l_name;
  dlclose(curl);
  if (unshare(CLONE_NEWNS) != 0)
    GTEST_SKIP() << "no mount namespace of its own here: " << std::strerror(errno);
  // Nothing mounted here may reach the system's namespace.
  ASSERT_EQ(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
  ASSERT_EQ(mount("/dev/null", library.c_str(), nullptr, MS_BIND, nullptr), 0)
      << library << ": " << std::strerror(errno);
  struct Unmount {
    const std::string& at;
    ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
  } unmount{library};

  door.write("local.xml", rssFeed("Local", {{"Written here", "", "", ""}}));
  writeNewsDef("WEATHER.ZAQ file://" + (door.path() / "local.xml").string() + "\n" +
               line("HEADLINE.ZAQ", "/feeds/good.xml") + line("NEWS.ZAQ", "/feeds/other.xml"));
  NewsRun result = run();
  EXPECT_EQ(result.status, 1);
  std::string package = ZAQ_CURL_PACKAGE;
  std::string fix = package.empty() ? "install libcurl" : "install the package " + package;
  EXPECT_EQ(result.err.find("zaqnews: web feeds: libcurl (" ZAQ_CURL_SONAME ") cannot be loaded: "),
            0u)
      << result.err;
  EXPECT_NE(
      result.err.find("; " + fix + "; it holds back 2 feeds: " + server.url("/feeds/good.xml") +
                      " (HEADLINE.ZAQ), " + server.url("/feeds/other.xml") + " (NEWS.ZAQ); "),
      std::string::npos)
      << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  EXPECT_TRUE(server.requests().empty());
  EXPECT_NE(door.read("WEATHER.ZAQ").find("Written here"), std::string::npos);
  EXPECT_NE(door.read("ZAQREAD.LOG").find("news fetching failed: web feeds: libcurl ("),
            std::string::npos);

  // An address only libcurl's parser can judge is a line NEWS.DEF's check cannot pass.
  writeNewsDef("HEADLINE.ZAQ https://[::1]/feed.xml\n");
  NewsRun check = run({"--check"});
  EXPECT_EQ(check.status, 2);
  EXPECT_NE(
      check.out.find("the address \"https://[::1]/feed.xml\" could not be checked: libcurl ("),
      std::string::npos)
      << check.out;
  EXPECT_NE(check.out.find(fix), std::string::npos) << check.out;
}

}  // namespace
}  // namespace zaq::news_test
