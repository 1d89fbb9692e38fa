#include "files/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/failure.h"
#include "files/file_failure.h"
#include "files/file_lookup.h"
#include "files/regular_file.h"
#include "platform/end_signals.h"

namespace zaq {

namespace {

constexpr int dosEndOfFile = 26;
// The first read of a file takes one page (TextFile::readPiece_) and each later one
// twice as much, up to this: a small file (DOOR.DEF, a drop file) leaves one page in
// the heap, a bulletin is read in big pieces.
constexpr std::size_t largestReadPiece = 65536;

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

std::unique_ptr<TextFile> TextFile::openForReading(const std::string& name) {
  std::string path = lookUpFile(name);
  return std::unique_ptr<TextFile>(new TextFile(openRegularFile(path, O_RDONLY), path));
}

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
  do got = ::read(fd_.get(), end, piece);
  while (got < 0 && errno == EINTR);
  if (got < 0) throwFileFailure(errno, path_);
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
  std::string spare;
  return std::string(readLine(spare));
}

std::string_view TextFile::readLine(std::string& line) {
  if (atEnd()) throw DoorFailure(code::InputPastEnd, path_ + " ends too early");
  // A line whose LF is already in the buffer is taken with one search, and shown where
  // it stands: a CR before the LF is the line end's, and any other CR stays in the
  // line, as below.
  if (const void* lf = std::memchr(buffer_.get() + pos_, '\n', size_ - pos_)) {
    const char* from = buffer_.get() + pos_;
    const std::size_t span = static_cast<std::size_t>(static_cast<const char*>(lf) - from);
    const std::size_t length = span > 0 && from[span - 1] == '\r' ? span - 1 : span;
    pos_ += span + 1;
    return {from, std::min(length, longestLine)};
  }
  return readLineInPieces(line);
}

std::string_view TextFile::readLineInPieces(std::string& line) {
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
  return line;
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

}  // namespace zaq
