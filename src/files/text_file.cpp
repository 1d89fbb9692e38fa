// Reading and appending the door's files on Linux the way DOS programs expect them:
// case-insensitive look-up of names, CR LF or LF line ends, byte 26 as the end of a
// text file, 128-byte records, and appends that land whole even with several nodes.
// Only regular files are used, opened without waiting, and nothing is written or
// created through a symbolic link.
#include "files/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>

#include "core/failure.h"
#include "files/paths.h"
#include "platform/end_signals.h"
#include "platform/file_kind.h"
#include "platform/own_descriptors.h"
#include "text/ascii_case.h"

namespace zaq {

namespace {

constexpr int dosEndOfFile = 26;
// The first read of a file takes one page (TextFile::readPiece_) and each later one
// twice as much, up to this: a small file (DOOR.DEF, a drop file) leaves one page in
// the heap, a bulletin is read in big pieces.
constexpr std::size_t largestReadPiece = 65536;

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  return true;
}

// The failure's text names the file and the system's reason, for the sysop's note
// when a log record is lost.
[[noreturn]] void failOn(int errnoValue, const std::string& path) {
  throw DoorFailure(fileFailureCode(errnoValue, path), path + ": " + std::strerror(errnoValue));
}

// Opens by name without ever waiting: a FIFO or a device would block open() itself.
// Retries when a signal interrupts. -1 with errno on failure.
int openNow(const std::string& path, int flags) {
  int fd;
  do fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  return aboveHostDescriptors(fd);
}

// What a file that is not a regular one is, for its failure's text.
std::string notRegularText(const std::string& path, const struct stat& info) {
  return path + ": " + fileKindName(info.st_mode) + ", not a regular file";
}

// Only regular files are read or written: a FIFO, a device or a directory is failure
// 75, the code a read of a directory gets. O_NONBLOCK changes nothing on a regular file.
int keepIfRegular(int fd, const std::string& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    throw DoorFailure(code::PathFileAccessError, notRegularText(path, info));
  }
  return fd;
}

// A failed open's failure. A FIFO nobody reads refuses an open for writing that does
// not wait (ENXIO): it is named as the FIFO it is.
[[noreturn]] void failOpening(int errnoValue, const std::string& path) {
  struct stat info {};
  if (errnoValue == ENXIO && ::stat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode))
    throw DoorFailure(code::PathFileAccessError, notRegularText(path, info));
  failOn(errnoValue, path);
}

int openRegularFile(const std::string& path, int flags) {
  int fd = openNow(path, flags);
  if (fd < 0) {
    // O_NOFOLLOW refuses a symbolic link with ELOOP.
    if (errno == ELOOP && (flags & O_NOFOLLOW))
      throw DoorFailure(fileFailureCode(ELOOP, path),
                        path + ": a symbolic link, not written through");
    failOpening(errno, path);
  }
  return keepIfRegular(fd, path);
}

}  // namespace

WholeFile readWholeFile(const std::string& path, std::size_t maxBytes, bool followLinks) {
  WholeFile file;
  auto failed = [&](std::string error) {
    file.bytes.clear();
    file.error = std::move(error);
    return file;
  };
  struct stat info {};
  if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
    return failed(path + ": " + std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    return failed(path + " is not a regular file (" + fileKindName(info.st_mode) + ")");
  // Should the name have become a FIFO since, the open does not wait for a writer.
  const int fd = openNow(path, O_RDONLY | (followLinks ? 0 : O_NOFOLLOW));
  if (fd < 0) return failed(path + ": " + std::strerror(errno));
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return failed(path + " is not a regular file");
  }
  if (static_cast<std::size_t>(info.st_size) > maxBytes) {
    ::close(fd);
    file.tooLarge = true;
    return file;
  }
  file.bytes.resize(static_cast<std::size_t>(info.st_size));
  std::size_t got = 0;
  while (got < file.bytes.size()) {
    const ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int readError = errno;
      ::close(fd);
      return failed(path + ": " + std::strerror(readError));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  file.bytes.resize(got);
  return file;
}

namespace {

// Closes; a failed close of a written file means the bytes may not have landed.
void closeFile(int fd, const std::string& path) {
  if (::close(fd) != 0 && errno != EINTR) failOn(errno, path);
}

// Marks a line or item read under way: its further pieces are the ones an end signal stops.
class WithinLine {
 public:
  explicit WithinLine(bool& flag) : flag_(flag) { flag_ = true; }
  ~WithinLine() { flag_ = false; }
  WithinLine(const WithinLine&) = delete;
  WithinLine& operator=(const WithinLine&) = delete;

 private:
  bool& flag_;
};

}  // namespace

std::string lookUpFile(const std::string& name) {
  struct stat found {};
  if (name.empty() || lstat(name.c_str(), &found) == 0) return name;
  std::string wanted = lastPartOf(name);
  if (wanted.empty()) return name;
  std::string directory = directoryOf(name);
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  if (listing == nullptr) return name;
  std::string match;
  int matches = 0;
  while (const dirent* entry = readdir(listing)) {
    std::string_view candidate = entry->d_name;
    if (candidate != "." && candidate != ".." && sameIgnoringCase(candidate, wanted)) {
      match = candidate;
      ++matches;
    }
  }
  closedir(listing);
  if (matches != 1) return name;
  return joinPath(directory, match);
}

int fileFailureCode(int errnoValue, const std::string& path) {
  if (errnoValue == ENOENT) {
    std::string parent = directoryOf(path);
    if (!parent.empty() && !isDirectory(parent)) return code::PathNotFound;
  }
  return failureCodeForErrno(errnoValue);
}

// ---- TextFile ----

std::unique_ptr<TextFile> TextFile::openForReading(const std::string& name) {
  std::string path = lookUpFile(name);
  int fd = openRegularFile(path, O_RDONLY);
  return std::unique_ptr<TextFile>(new TextFile(fd, path));
}

TextFile::~TextFile() { ::close(fd_); }

bool TextFile::fill() {
  if (noMoreBytes_) return false;
  // A line or an item is read a piece at a time; an end signal stops it there, cut, so
  // that however long it runs the door's next check ends the call. (No polling point
  // runs here: a hot key that ends the call would close this file under its own read.)
  if (withinLine_ && endSignal) return false;
  if (pos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, size_ - pos_);
    size_ -= pos_;
    pos_ = 0;
  }
  std::size_t piece = readPiece_;
  readPiece_ = std::min(2 * readPiece_, largestReadPiece);
  if (size_ + piece > capacity_) {
    // Not zeroed: a page of the buffer is first written by the read that fills it.
    auto grown = std::make_unique_for_overwrite<char[]>(size_ + piece);
    if (size_ > 0) std::memcpy(grown.get(), buffer_.get(), size_);
    buffer_ = std::move(grown);
    capacity_ = size_ + piece;
  }
  char* end = buffer_.get() + size_;
  ssize_t got;
  do got = ::read(fd_, end, piece);
  while (got < 0 && errno == EINTR);
  if (got < 0) failOn(errno, path_);
  if (const void* mark = std::memchr(end, dosEndOfFile, static_cast<std::size_t>(got))) {
    size_ += static_cast<std::size_t>(static_cast<const char*>(mark) - end);
    noMoreBytes_ = true;
  } else {
    size_ += static_cast<std::size_t>(got);
    noMoreBytes_ = got == 0;
  }
  return got > 0;
}

int TextFile::peek(std::size_t ahead) {
  while (pos_ + ahead >= size_)
    if (!fill() && pos_ + ahead >= size_) return -1;
  return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

int TextFile::get() {
  int c = peek();
  if (c >= 0) ++pos_;
  return c;
}

bool TextFile::atEnd() { return peek() < 0; }

bool TextFile::takeLineEnd() {
  int c = peek();
  if (c == '\n') {
    ++pos_;
    return true;
  }
  if (c == '\r') {
    int next = peek(1);
    if (next == '\n' || next < 0) {
      pos_ += (next == '\n') ? 2 : 1;
      return true;
    }
  }
  return false;
}

std::string TextFile::readLine() {
  std::string line;
  readLine(line);
  return line;
}

void TextFile::readLine(std::string& line) {
  if (atEnd()) throw DoorFailure(code::InputPastEnd, path_ + " ends too early");
  // A line whose LF is already in the buffer is taken with one search: a CR before the
  // LF is the line end's, and any other CR stays in the line, as below.
  if (const void* lf = std::memchr(buffer_.get() + pos_, '\n', size_ - pos_)) {
    const char* from = buffer_.get() + pos_;
    const std::size_t span = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
    const std::size_t length = span > 0 && from[span - 1] == '\r' ? span - 1 : span;
    line.assign(from, std::min(length, longestLine));
    pos_ += span + 1;
    return;
  }
  WithinLine reading(withinLine_);
  line.clear();
  auto keep = [&line](const char* bytes, std::size_t count) {
    line.append(bytes, std::min(count, longestLine - line.size()));
  };
  // The bytes up to the next CR or LF go in one piece (a line can be a whole file long).
  while (peek() >= 0) {
    const char* from = buffer_.get() + pos_;
    std::size_t span = size_ - pos_;
    if (const void* lf = std::memchr(from, '\n', span)) span = static_cast<const char*>(lf) - from;
    if (const void* cr = std::memchr(from, '\r', span)) span = static_cast<const char*>(cr) - from;
    keep(from, span);
    pos_ += span;
    if (pos_ == size_) continue;
    if (takeLineEnd()) break;
    keep("\r", 1);  // a CR of its own inside the line
    ++pos_;
  }
}

std::string TextFile::readItem() {
  for (;;) {
    if (peek() == ' ')
      ++pos_;
    else if (!takeLineEnd())
      break;
  }
  if (atEnd()) throw DoorFailure(code::InputPastEnd, path_ + " ends too early");
  WithinLine reading(withinLine_);
  std::string item;
  if (peek() == '"') {
    ++pos_;
    for (;;) {
      if (takeLineEnd()) return item;  // an unclosed quote ends with its line
      int c = get();
      if (c < 0 || c == '"') break;
      if (item.size() < longestLine) item += static_cast<char>(c);
    }
    // Whatever follows the closing quote up to the separator is not part of the item.
    while (!takeLineEnd()) {
      int c = get();
      if (c < 0 || c == ',') break;
    }
    return item;
  }
  while (!takeLineEnd()) {
    int c = get();
    if (c < 0 || c == ',') break;
    if (item.size() < longestLine) item += static_cast<char>(c);
  }
  item.erase(item.find_last_not_of(' ') + 1);
  return item;
}

// ---- records, creating, appending ----

std::string readRecord(const std::string& name, long number, std::size_t size) {
  std::string path = lookUpFile(name);
  if (number < 1)
    throw DoorFailure(code::IllegalFunctionCall, path + ": no record " + std::to_string(number));
  int fd = openRegularFile(path, O_RDONLY);
  std::string record(size, '\0');
  std::size_t got = 0;
  const off_t recordSize = static_cast<off_t>(size);
  // A record beyond the largest offset is simply beyond the end of the file.
  if (number - 1 <= (std::numeric_limits<off_t>::max() - recordSize) / recordSize) {
    off_t offset = static_cast<off_t>(number - 1) * recordSize;
    while (got < size) {
      ssize_t n = ::pread(fd, record.data() + got, size - got, offset + static_cast<off_t>(got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        int readError = errno;
        ::close(fd);
        failOn(readError, path);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (got < size)
    throw DoorFailure(code::InputPastEnd, path + " holds no whole record " +
                                              std::to_string(number) + " of " +
                                              std::to_string(size) + " bytes");
  return record;
}

void createIfMissing(const std::string& name) {
  std::string path = lookUpFile(name);
  for (bool lookedAgain = false;; lookedAgain = true) {
    // An existing file, or one a link names, is opened as an append would open it.
    int fd = openNow(path, O_WRONLY);
    if (fd >= 0) return closeFile(keepIfRegular(fd, path), path);
    if (errno != ENOENT || lookedAgain) failOpening(errno, path);
    // A missing one is created here and never through a link: O_EXCL follows none.
    fd = openNow(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd >= 0) return closeFile(fd, path);
    if (errno != EEXIST) failOn(errno, path);
    // Another node has just created it, or the name is a link to nothing (the second
    // look then fails as a missing file).
  }
}

void appendToFile(const std::string& name, const std::string& bytes) {
  std::string path = lookUpFile(name);
  int fd = openRegularFile(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
  // The lock keeps other doors' appends out between this one's write and its cutting
  // back; appends that land whole need no lock, so a lock held elsewhere for long is
  // waited for only a moment. Closing the file gives the lock up.
  for (int tries = 0; tries < 1000 && flock(fd, LOCK_EX | LOCK_NB) != 0; ++tries) {
    if (errno != EWOULDBLOCK && errno != EINTR) break;
    sleepUnlessEnded(nullptr, 0, 1);
  }
  const off_t start = ::lseek(fd, 0, SEEK_END);
  ssize_t written;
  do written = ::write(fd, bytes.data(), bytes.size());
  while (written < 0 && errno == EINTR);
  if (written < 0 || static_cast<std::size_t>(written) != bytes.size()) {
    int writeError = written < 0 ? errno : ENOSPC;  // a short write: the disk filled up
    // A record is whole or absent: the part written is cut off again, unless another
    // append (one that did not wait for the lock) has landed after it.
    struct stat after {};
    if (written > 0 && start >= 0 && ::fstat(fd, &after) == 0 && after.st_size == start + written)
      while (::ftruncate(fd, start) != 0 && errno == EINTR) {
      }
    ::close(fd);
    failOn(writeError, path);
  }
  closeFile(fd, path);
}

}  // namespace zaq
