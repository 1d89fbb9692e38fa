// A feed's files are named by a hash of its address ("3f2a....feed" and "....state"),
// and the state file repeats the address (its password hidden, as everywhere it is
// written), so that two addresses of one hash are told apart (the second simply finds
// no state). The state file is lines "name value".
#include "news/news_state.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "files/paths.h"
#include "files/whole_file.h"
#include "news/feed_address.h"
#include "news/replace_file.h"
#include "text/text_lines.h"

namespace zaq {

namespace {

std::string fileBase(const std::string& stateDirectory, const std::string& address) {
  char name[17];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(documentHash(address)));
  return joinPath(stateDirectory, name);
}

// A kept file: a link or anything but a regular file there is no kept copy.
std::optional<std::string> readKeptFile(const std::string& path) {
  WholeFile file = readWholeFile(path, std::numeric_limits<std::size_t>::max(), false);
  if (!file.error.empty()) return std::nullopt;
  return std::move(file.bytes);
}

template <typename Number>
Number numberOf(std::string_view text) {
  Number number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  return number;
}

// A value is one line: a validator with a line end in it is not kept.
std::string oneLineOrEmpty(const std::string& value) {
  return value.find_first_of("\r\n") == std::string::npos ? value : std::string();
}

}  // namespace

// Eight bytes at a step: a document of several MiB is hashed at every run that fetches
// it. A collision would only keep the copy in hand a run longer.
std::uint64_t documentHash(std::string_view bytes) {
  constexpr std::uint64_t prime = 1099511628211ull;
  std::uint64_t hash = 14695981039346656037ull ^ bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * prime;
    hash ^= hash >> 29;
  }
  for (; at < bytes.size(); ++at) hash = (hash ^ static_cast<unsigned char>(bytes[at])) * prime;
  return hash;
}

FeedState loadFeedState(const std::string& stateDirectory, const std::string& address) {
  FeedState state;
  std::optional<std::string> text = readKeptFile(fileBase(stateDirectory, address) + ".state");
  if (!text) return state;
  bool ours = false;
  for (const std::string_view line : textLines(*text)) {
    std::size_t blank = line.find(' ');
    std::string_view name = line.substr(0, blank);
    std::string_view value =
        blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
    if (name == "address")
      ours = value == shownAddress(address);
    else if (name == "etag")
      state.etag = value;
    else if (name == "last-modified")
      state.lastModified = value;
    else if (name == "charset")
      state.charset = value;
    else if (name == "asked")
      state.asked = numberOf<std::int64_t>(value);
    else if (name == "not-before")
      state.notBefore = numberOf<std::int64_t>(value);
    else if (name == "good-at")
      state.goodAt = numberOf<std::int64_t>(value);
    else if (name == "copy-hash")
      state.copyHash = numberOf<std::uint64_t>(value);
    else if (name == "moved-to")
      state.movedTo = value;
  }
  return ours ? state : FeedState();
}

std::string saveFeedState(const std::string& stateDirectory, const std::string& address,
                          const FeedState& state) {
  std::string text = "address " + oneLineOrEmpty(shownAddress(address)) + "\n";
  if (!oneLineOrEmpty(state.etag).empty()) text += "etag " + state.etag + "\n";
  if (!oneLineOrEmpty(state.lastModified).empty())
    text += "last-modified " + state.lastModified + "\n";
  if (!oneLineOrEmpty(state.charset).empty()) text += "charset " + state.charset + "\n";
  text += "asked " + std::to_string(state.asked) + "\n";
  text += "not-before " + std::to_string(state.notBefore) + "\n";
  text += "good-at " + std::to_string(state.goodAt) + "\n";
  text += "copy-hash " + std::to_string(state.copyHash) + "\n";
  if (!oneLineOrEmpty(state.movedTo).empty())
    text += "moved-to " + shownAddress(state.movedTo) + "\n";
  std::string path = fileBase(stateDirectory, address) + ".state";
  removeLeftoverTemporaries(path);
  return replaceFile(path, text);
}

std::optional<std::string> loadGoodCopy(const std::string& stateDirectory,
                                        const std::string& address) {
  return readKeptFile(fileBase(stateDirectory, address) + ".feed");
}

std::string saveGoodCopy(const std::string& stateDirectory, const std::string& address,
                         const std::string& bytes) {
  std::string path = fileBase(stateDirectory, address) + ".feed";
  removeLeftoverTemporaries(path);
  return replaceFile(path, bytes);
}

std::string makeStateDirectory(const std::string& stateDirectory) {
  if (mkdir(stateDirectory.c_str(), 0777) == 0 || (errno == EEXIST && isDirectory(stateDirectory)))
    return "";
  if (errno == EEXIST) return "the state directory " + stateDirectory + " is not a directory";
  return "cannot make the state directory " + stateDirectory + ": " + std::strerror(errno);
}

int takeRunLock(const std::string& stateDirectory, std::string& error) {
  std::string path = joinPath(stateDirectory, "lock");
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) {
    error = "cannot open the lock " + path + ": " + std::strerror(errno);
    return -2;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  int why = errno;
  close(fd);
  if (why == EWOULDBLOCK) return -1;
  error = "cannot lock " + path + ": " + std::strerror(why);
  return -2;
}

}  // namespace zaq
