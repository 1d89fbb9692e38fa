// What the zaqnews tests share: the local feed server (tests/news/feed_server.py,
// started and ended by each test, on 127.0.0.1 at a port it picks), the built zaqnews
// run in a door directory as cron or a sysop's terminal runs it, and feeds written
// as small RSS documents.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace zaq::news_test {

class FeedServer {
 public:
  // Serves the files of a temporary directory of its own; over TLS with a certificate
  // of its own making when `tls`, which no system's certificates vouch for; on `ports`
  // ports, which a client takes for as many hosts.
  explicit FeedServer(bool tls = false, int ports = 1);
  ~FeedServer();
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;
  // "http://127.0.0.1:PORT" + path ("https:" over TLS), on the port of that index.
  std::string url(const std::string& path, std::size_t port = 0) const;
  // Puts a feed file where /feeds/NAME serves it (a new ETag when its bytes change).
  void put(const std::string& name, const std::string& bytes) const;
  void remove(const std::string& name) const;
  // The logged requests ("PATH if-none-match=... user-agent=...") whose path starts so.
  std::vector<std::string> requests(const std::string& pathPrefix = "/") const;

 private:
  std::filesystem::path root_;
  pid_t pid_ = -1;
  std::vector<int> ports_;
  bool tls_ = false;
};

struct NewsRun {
  int status = -1;       // the exit status; -1 when it did not end in 20 s (it is killed)
  std::string out, err;  // on a terminal both are one stream, in out
  double seconds = 0;
};

// Runs the built zaqnews with those words in `directory`, standard input /dev/null and
// standard output and error pipes (as cron runs it), or a pseudo-terminal for both.
// The tests' limits: a feed times out after 1.5 s, or what ZAQNEWS_TEST_FEED_MS says.
NewsRun runZaqnews(const std::filesystem::path& directory, const std::vector<std::string>& words,
                   bool onTerminal = false);

// zaqnews started as runZaqnews starts it, its input and output /dev/null, for a test
// that ends it itself (kill and waitpid).
pid_t startZaqnews(const std::filesystem::path& directory, const std::vector<std::string>& words);

struct TestItem {
  std::string title, link, description;
  std::string date;  // an RFC 822 date, or empty for none
};

// An RSS 2.0 document of that title and those items (texts written as they are).
std::string rssFeed(const std::string& title, const std::vector<TestItem>& items);

// An RFC 822 date `hoursAgo` hours before now.
std::string hoursAgo(int hours);

// Whether the bytes hold a byte below 32 other than CR and LF, or 127.
bool hasControlBytes(const std::string& bytes);

// The bulletin's lines without their CR LF; fails the test where a line lacks its CR.
std::vector<std::string> crLfLines(const std::string& bytes);

}  // namespace zaq::news_test
