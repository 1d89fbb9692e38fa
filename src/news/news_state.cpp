// A feed's files are named by a hash of its address ("3f2a....feed" and "....state"),
// and the state file repeats the address (its password hidden, as everywhere it is
// written), so that two addresses of one hash are told apart (the second simply finds
// no state). The state file is lines "name value" ("seen ITEM TIME" once for each item
// dated ahead, future_dates.h).
#include "news/news_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "files/paths.h"
#include "files/whole_file.h"
#include "news/feed_address.h"
#include "news/fetch.h"
#include "news/replace_file.h"
#include "text/text_lines.h"

namespace zaq {

namespace {

// The name is the hash as 16 hex digits, zero-padded, which with the end mark fills the 17 bytes.
// Callers add ".state" or ".feed", so any change to documentHash leaves the files already kept
// unfound.
std::string fileBase(const std::string& stateDirectory, const std::string& address) {
  char name[17];
  std::snprintf(name, sizeof name, "%016llx",
                static_cast<unsigned long long>(documentHash(address)));
  return joinPath(stateDirectory, name);
}

// A kept file: a link or anything but a regular file there is no kept copy.
std::optional<std::string> readKeptFile(const std::string& path) {
  // No size limit is set here, and a file that cannot be read counts the same as one that is
  // missing.
  WholeFile file = readWholeFile(path, std::numeric_limits<std::size_t>::max(), false);
  if (!file.error.empty()) return std::nullopt;
  return std::move(file.bytes);
}

template <typename Number>
Number numberOf(std::string_view text) {
  // from_chars leaves the number alone when it fails, so an empty, non-numeric or overflowing
  // value gives 0. Digits before other text still count: "12x" gives 12.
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
  // The length goes in first, so that inputs differing only in length start from different values.
  std::uint64_t hash = 14695981039346656037ull ^ bytes.size();
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word;
    // Copied rather than read through a cast pointer, since the bytes may not be aligned for a
    // 64-bit load.
    std::memcpy(&word, bytes.data() + at, 8);
    hash = (hash ^ word) * prime;
    // Multiplying carries changes only towards the high bits; the shift brings them down again for
    // the next word.
    hash ^= hash >> 29;
  }
  // The last 0 to 7 bytes go in singly: 20 bytes are two words and four bytes. Without the cast, a
  // byte above 127 would be sign-extended where char is signed.
  for (; at < bytes.size(); ++at) hash = (hash ^ static_cast<unsigned char>(bytes[at])) * prime;
  return hash;
}

// A missing file gives a default state, as does one whose address line is absent or names another
// address. Lines with unknown names are passed over.
FeedState loadFeedState(const std::string& stateDirectory, const std::string& address) {
  FeedState state;
  std::optional<std::string> text = readKeptFile(fileBase(stateDirectory, address) + ".state");
  if (!text) return state;
  bool ours = false;
  for (const std::string_view line : textLines(*text)) {
    // Only the first blank divides the line, so a value may hold blanks itself, as a date does. A
    // line without one is all name, with an empty value.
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
    else if (name == "seen" && value.find(' ') != std::string_view::npos)
      state.firstSeen[numberOf<std::uint64_t>(value.substr(0, value.find(' ')))] =
          numberOf<std::int64_t>(value.substr(value.find(' ') + 1));
  }
  return ours ? state : FeedState();
}

// Keeps a clock that once ran ahead, or a damaged file, from silencing a feed for long: a
// not-before a year away comes down to now plus longestWaitSeconds. loadFeedState does not do this
// itself, so the caller must.
void capLoadedWaits(FeedState& state, std::int64_t now) {
  state.notBefore = std::min(state.notBefore, now + longestWaitSeconds);
  state.asked = std::min(state.asked, now);
}

// Text values that are empty or hold a line end are left out, and loading then leaves those fields
// at their defaults. Numbers are written even when 0.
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
  for (auto [item, at] : state.firstSeen)
    text += "seen " + std::to_string(item) + " " + std::to_string(at) + "\n";
  return replaceFile(fileBase(stateDirectory, address) + ".state", text);
}

std::optional<std::string> loadGoodCopy(const std::string& stateDirectory,
                                        const std::string& address) {
  return readKeptFile(fileBase(stateDirectory, address) + ".feed");
}

std::string saveGoodCopy(const std::string& stateDirectory, const std::string& address,
                         const std::string& bytes) {
  return replaceFile(fileBase(stateDirectory, address) + ".feed", bytes);
}

// Changes when the copy is replaced, without reading it: inode 42, changed at 5 s and 7 ns, 300
// bytes long gives "42.5000000007.300". Empty means no regular file is there; lstat keeps a link
// from being followed.
std::string goodCopyIdentity(const std::string& stateDirectory, const std::string& address) {
  struct stat status {};
  if (lstat((fileBase(stateDirectory, address) + ".feed").c_str(), &status) != 0 ||
      !S_ISREG(status.st_mode))
    return "";
  return std::to_string(status.st_ino) + "." +
         std::to_string(std::int64_t{status.st_mtim.tv_sec} * 1000000000 + status.st_mtim.tv_nsec) +
         "." + std::to_string(status.st_size);
}

// The validators must go along with the copy, or a server could answer "unchanged" for a document
// no longer in hand. The waits, the moved address and the first-seen times stay. Only memory
// changes until saveFeedState is called.
void forgetGoodCopy(FeedState& state) {
  state.etag.clear();
  state.lastModified.clear();
  state.charset.clear();
  state.goodAt = 0;
  state.copyHash = 0;
}

void dropGoodCopy(const std::string& stateDirectory, const std::string& address) {
  unlink((fileBase(stateDirectory, address) + ".feed").c_str());
}

// A leftover looks the same as a temporary still being written, so this belongs after takeRunLock
// has succeeded.
void removeStateTemporaries(const std::string& stateDirectory) {
  DIR* entries = opendir(stateDirectory.c_str());
  if (!entries) return;
  while (dirent* entry = readdir(entries)) {
    // ".NAME.XXXXXX" (replace_file.h), where NAME is a file the state directory keeps.
    std::string_view name = entry->d_name;
    // Nine is the shortest fit: a dot, one character of NAME, a dot and six more. Testing the size
    // first also keeps the subtractions from wrapping.
    if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') continue;
    // For ".a.feed.XXXXXX", 14 long, this takes 6 characters from the second on: "a.feed".
    std::string_view of = name.substr(1, name.size() - 8);
    if (of.ends_with(".feed") || of.ends_with(".state") || of.ends_with(".built"))
      unlinkat(dirfd(entries), entry->d_name, 0);
  }
  closedir(entries);
}

std::string makeStateDirectory(const std::string& stateDirectory) {
  // Making it first and looking afterwards lets two runs start together without either failing.
  // The parent must exist. Mode 0755 gives no write right to group or others, which
  // stateDirectoryProblem insists on.
  if (mkdir(stateDirectory.c_str(), 0755) == 0 || (errno == EEXIST && isDirectory(stateDirectory)))
    return "";
  if (errno == EEXIST) return "the state directory " + stateDirectory + " is not a directory";
  return "cannot make the state directory " + stateDirectory + ": " + std::strerror(errno);
}

namespace {

// The name is copied because getpwuid may reuse its storage at the next call, and one message
// below names two users.
std::string userName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry ? std::string(entry->pw_name) : "uid " + std::to_string(uid);
}

}  // namespace

// Empty means the directory can be used. `fix` is set only for a wrong owner or mode; when stat
// fails it is left as it was.
std::string stateDirectoryProblem(const std::string& stateDirectory, std::string& fix) {
  struct stat status {};
  if (stat(stateDirectory.c_str(), &status) != 0)
    return "cannot use the state directory " + stateDirectory + ": " + std::strerror(errno);
  if (status.st_uid != geteuid()) {
    fix = "run zaqnews as " + userName(status.st_uid) + ", or remove " + stateDirectory +
          " (the next run makes it again and asks every feed afresh)";
    return "the state directory " + stateDirectory + " belongs to " + userName(status.st_uid) +
           ", not to " + userName(geteuid()) + " who runs zaqnews";
  }
  // Mode 0775 leaves 020 here and is put down to the group, 0757 leaves 002 and is put down to
  // others; with both bits set only the group is named.
  if ((status.st_mode & 022) != 0) {
    fix = "chmod go-w " + stateDirectory;
    return "the state directory " + stateDirectory + " is writable by " +
           ((status.st_mode & 020) != 0 ? "its group" : "others") +
           ", who could stop or hold back the runs";
  }
  return "";
}

// There are three outcomes: an open descriptor holds the lock; none, with `error` untouched, means
// another run has it; none, with `error` set, is a failure. The lock lasts while the descriptor is
// open, so the caller must keep it for the whole run.
OwnedFd takeRunLock(const std::string& stateDirectory, std::string& error) {
  std::string path = joinPath(stateDirectory, "lock");
  // O_CLOEXEC matters for the lock: a program started from here would otherwise inherit the
  // descriptor and could hold the lock after this run ends.
  OwnedFd fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (fd.get() < 0) {
    error = "cannot open the lock " + path + ": " + std::strerror(errno);
    return fd;
  }
  if (flock(fd.get(), LOCK_EX | LOCK_NB) == 0) return fd;
  if (errno != EWOULDBLOCK) error = "cannot lock " + path + ": " + std::strerror(errno);
  return OwnedFd();
}

}  // namespace zaq
