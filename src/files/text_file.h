// Text files as the door reads them: DOS or Linux text files read line by line or item
// by item (CR LF or LF ends a line, byte 26 ends the file), in pieces, so that however
// long a line runs an end signal stops the read.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/owned_fd.h"

namespace zaq {

// Lines and items longer than this are cut: the rest up to the line end is skipped,
// so the count of lines stays right. No real value comes near it.
inline constexpr std::size_t longestLine = 65536;

// Only regular files are opened, never waiting on the open: a FIFO, a device or a
// directory is failure 75. Failures are thrown as DoorFailure with the code of
// fileFailureCode, and 62 (code::InputPastEnd) for reading past the end; the
// failure's text names the file and the reason.
class TextFile {
 public:
  // The name is looked up as lookUpFile does.
  static std::unique_ptr<TextFile> openForReading(const std::string& name);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // True at the end of the file or at a byte 26. Inline as far as the bytes read: a
  // bulletin asks before every line.
  bool atEnd() { return pos_ >= size_ && peek() < 0; }
  // One line without its line end: LF, or CR LF. A CR just before the end of the file
  // is dropped too; a CR anywhere else stays in the line. The file is read in pieces
  // of 64 KiB; once an end signal has come (endSignal), a line or item is cut at
  // the next piece, the next read going on from that point.
  std::string readLine();
  // The same as a view, valid until the next call on this file: of the bytes read when
  // the whole line is among them, else of `line`, where its pieces are put together and
  // whose storage is kept. A bulletin read line by line is not copied, and allocates at
  // most for a line that spans two pieces.
  std::string_view readLine(std::string& line);
  // One DOOR.DEF item. Leading blanks and empty lines are skipped. A quoted item runs
  // to the next double quote (an unclosed quote ends at the line end), both quotes
  // dropped, and the rest up to the next comma or line end is skipped. Any other item
  // ends at the next comma or line end, its trailing blanks dropped.
  std::string readItem();

 private:
  TextFile(OwnedFd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
  // The byte `ahead` places on, or -1 at the end (a byte 26 is the end).
  int peek(std::size_t ahead = 0);
  int get();
  // Consumes a line end here (LF, CR LF, or a CR at the end); true when there was one.
  bool takeLineEnd();
  // The rest of readLine for a line whose end is not among the bytes read: put together
  // in `line` piece by piece. Out of line, so that a whole line is taken in a few steps.
  [[gnu::noinline]] std::string_view readLineInPieces(std::string& line);
  // Reads the next piece of the file into the buffer; false at the end.
  bool fill();
  OwnedFd fd_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;  // the bytes read and not yet taken are [pos_, size_)
  std::size_t capacity_ = 0, size_ = 0, pos_ = 0;
  std::size_t readPiece_ = 4096;  // what the next fill() reads: a page, doubling each time
  bool noMoreBytes_ = false;      // end of file or byte 26 reached by fill()
  bool withinLine_ = false;       // a readLine or readItem is under way
};

}  // namespace zaq
