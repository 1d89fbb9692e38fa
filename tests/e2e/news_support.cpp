#include "e2e/news_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zaq::news_test {

namespace {

std::filesystem::path temporaryDirectory(const char* prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  return pattern;
}

// Reads the descriptors until each has ended or the deadline has passed.
void drain(std::vector<std::pair<int, std::string*>> streams,
           std::chrono::steady_clock::time_point deadline) {
  while (!streams.empty() && std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds;
    fds.reserve(streams.size());
    for (auto& stream : streams) fds.push_back({stream.first, POLLIN, 0});
    if (poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (!fds[i].revents) continue;
      char buffer[65536];
      ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
      if (got > 0) {
        streams[i].second->append(buffer, static_cast<std::size_t>(got));
      } else {
        close(streams[i].first);
        streams.erase(streams.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (auto& stream : streams) close(stream.first);
}

[[noreturn]] void execZaqnews(const std::filesystem::path& directory,
                              const std::vector<std::string>& words) {
  if (chdir(directory.c_str()) != 0) _exit(126);
  setenv("ZAQNEWS_TEST_FEED_MS", "1500", 0);  // unless the test gives its own
  std::vector<char*> argv{const_cast<char*>(ZAQNEWS_PATH)};
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  execv(ZAQNEWS_PATH, argv.data());
  _exit(127);
}

}  // namespace

FeedServer::FeedServer(bool tls, int ports) : root_(temporaryDirectory("zaqfeeds")), tls_(tls) {
  std::vector<std::string> words = {
      "python3",      std::string(ZAQ_SOURCE_DIR) + "/tests/news/feed_server.py",
      "--ports",      std::to_string(ports),
      root_.string(), (root_ / "requests.log").string()};
  if (tls) {
    std::string cert = (root_ / "cert.pem").string(), key = (root_ / "key.pem").string();
    std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
        " -out " + cert + " >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) throw std::runtime_error("openssl req");
    words.push_back(cert);
    words.push_back(key);
  }
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], 1);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execvp("python3", argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string first;
  char c;
  pollfd fd{out[0], POLLIN, 0};
  while (first.find('\n') == std::string::npos && poll(&fd, 1, 10000) > 0 &&
         read(out[0], &c, 1) == 1)
    first += c;
  close(out[0]);
  std::istringstream numbers(first);
  for (int port; numbers >> port;) ports_.push_back(port);
  if (ports_.size() != static_cast<std::size_t>(ports))
    throw std::runtime_error("the feed server did not start");
}

FeedServer::~FeedServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string FeedServer::url(const std::string& path, std::size_t port) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(ports_.at(port)) +
         path;
}

void FeedServer::put(const std::string& name, const std::string& bytes) const {
  std::ofstream(root_ / name, std::ios::binary) << bytes;
}

void FeedServer::remove(const std::string& name) const { std::filesystem::remove(root_ / name); }

std::vector<std::string> FeedServer::requests(const std::string& pathPrefix) const {
  std::vector<std::string> lines;
  std::ifstream log(root_ / "requests.log");
  for (std::string line; std::getline(log, line);)
    if (line.compare(0, pathPrefix.size(), pathPrefix) == 0) lines.push_back(line);
  return lines;
}

NewsRun runZaqnews(const std::filesystem::path& directory, const std::vector<std::string>& words,
                   bool onTerminal) {
  NewsRun run;
  int out[2] = {-1, -1}, err[2] = {-1, -1}, terminal = -1;
  auto start = std::chrono::steady_clock::now();
  pid_t pid;
  if (onTerminal) {
    pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  } else {
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    pid = fork();
  }
  if (pid == 0) {
    if (!onTerminal) {
      dup2(out[1], 1);
      dup2(err[1], 2);
      int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
    }
    execZaqnews(directory, words);
  }
  auto deadline = start + std::chrono::seconds(20);
  if (onTerminal) {
    drain({{terminal, &run.out}}, deadline);
  } else {
    close(out[1]);
    close(err[1]);
    drain({{out[0], &run.out}, {err[0], &run.err}}, deadline);
  }
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return run;
    }
    usleep(10000);
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

pid_t startZaqnews(const std::filesystem::path& directory, const std::vector<std::string>& words) {
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) dup2(null, fd);
    execZaqnews(directory, words);
  }
  return pid;
}

std::string rssFeed(const std::string& title, const std::vector<TestItem>& items) {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel><title>" + title +
      "</title><link>http://example.org/</link><description>test</description>\n";
  for (const TestItem& item : items) {
    feed += "<item><title>" + item.title + "</title><link>" + item.link + "</link><description>" +
            item.description + "</description>";
    if (!item.date.empty()) feed += "<pubDate>" + item.date + "</pubDate>";
    feed += "</item>\n";
  }
  return feed + "</channel></rss>\n";
}

std::string hoursAgo(int hours) {
  std::time_t when = std::time(nullptr) - std::time_t{hours} * 3600;
  std::tm parts{};
  gmtime_r(&when, &parts);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

bool hasControlBytes(const std::string& bytes) {
  for (unsigned char c : bytes)
    if ((c < 32 && c != '\r' && c != '\n') || c == 127) return true;
  return false;
}

std::vector<std::string> crLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t end = bytes.find('\n', at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no line end: " << bytes.substr(at);
      break;
    }
    std::string line = bytes.substr(at, end - at);
    if (line.empty() || line.back() != '\r')
      ADD_FAILURE() << "a line without its CR: " << line;
    else
      line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace zaq::news_test
