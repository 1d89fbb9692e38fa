// Files as the door reads them: DOS or Linux text files read line by line or item by
// item (CR LF or LF ends a line, byte 26 ends the file), records of a fixed size,
// and DOS-style case-insensitive look-up of relative names.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>

namespace zaq {

// The name itself when it exists; else the unique case-insensitive match of its last
// part in its directory (absolute or relative, the directories taken as written);
// else the name itself (so a file the door creates gets the name as written).
std::string lookUpFile(const std::string& name);

// The failure code for an operating-system error met on the file `path`: 53 missing
// file, 76 missing directory (ENOENT told apart by looking for the parent), 70
// permission, 52 a name too long, 61 a full disk, 75 any other.
int fileFailureCode(int errnoValue, const std::string& path);

// Lines and items longer than this are cut: the rest up to the line end is skipped,
// so the count of lines stays right. No real value comes near it.
inline constexpr std::size_t longestLine = 65536;

// Only regular files are opened, never waiting on the open: a FIFO, a device or a
// directory is failure 75. Failures are thrown as DoorFailure with the code of
// fileFailureCode, and 62 (code::InputPastEnd) for reading past the end; the
// failure's text names the file and the reason.
class TextFile {
 public:
  static std::unique_ptr<TextFile> openForReading(const std::string& name);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // True at the end of the file or at a byte 26.
  bool atEnd();
  // One line without its line end: LF, or CR LF. A CR just before the end of the file
  // is dropped too; a CR anywhere else stays in the line. The file is read in pieces
  // of 64 KiB; once an end signal has come (endSignal), a line or item is cut at
  // the next piece, the next read going on from that point.
  std::string readLine();
  // The same into line, whose storage is kept: a bulletin read line by line allocates
  // only for its longest line.
  void readLine(std::string& line);
  // One DOOR.DEF item. Leading blanks and empty lines are skipped. A quoted item runs
  // to the next double quote (an unclosed quote ends at the line end), both quotes
  // dropped, and the rest up to the next comma or line end is skipped. Any other item
  // ends at the next comma or line end, its trailing blanks dropped.
  std::string readItem();

 private:
  TextFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // The byte `ahead` places on, or -1 at the end (a byte 26 is the end).
  int peek(std::size_t ahead = 0);
  int get();
  // Consumes a line end here (LF, CR LF, or a CR at the end); true when there was one.
  bool takeLineEnd();
  // Reads the next piece of the file into the buffer; false at the end.
  bool fill();
  int fd_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;  // the bytes read and not yet taken are [pos_, size_)
  std::size_t capacity_ = 0, size_ = 0, pos_ = 0;
  std::size_t readPiece_ = 4096;  // what the next fill() reads: a page, doubling each time
  bool noMoreBytes_ = false;      // end of file or byte 26 reached by fill()
  bool withinLine_ = false;       // a readLine or readItem is under way
};

// Record `number` (from 1) of `size` bytes of a record file, which is never created.
// Throws DoorFailure; 62 when the file holds no whole record of that number.
std::string readRecord(const std::string& name, long number, std::size_t size);

// Creates the file empty when missing; never truncates or changes an existing one,
// and is safe when another process creates it at the same moment. It opens the file
// for writing as an append would, so a read-only file fails with 70; a link to a file
// is opened so too, but nothing is ever created through a link (a link to nothing
// fails as a missing file, 53).
void createIfMissing(const std::string& name);

// The whole of a regular file, for the programs that read a file at once rather than
// line by line. Never throws and never waits on the open: a FIFO, a device or a
// directory is refused, and so is a symbolic link unless `followLinks`. `error` names
// the file and the reason, empty when the bytes were read; `tooLarge` is set, with no
// error text, when the file holds more than `maxBytes`.
struct WholeFile {
  std::string bytes;
  std::string error;
  bool tooLarge = false;
};
WholeFile readWholeFile(const std::string& path, std::size_t maxBytes, bool followLinks);

// Appends bytes to a file, creating it when missing, in one write with O_APPEND, so
// the records of several processes never interleave. The bytes land whole or not at
// all: what a short write (a full disk) put there is cut off again, under an
// exclusive lock that every append takes. A symbolic link there is not followed: it
// fails with 75, and nothing is written.
void appendToFile(const std::string& name, const std::string& bytes);

}  // namespace zaq
