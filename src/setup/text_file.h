// Files as the door reads them: DOS or Linux text files read line by line or item by
// item (CR LF or LF ends a line, byte 26 ends the file), records of a fixed size,
// and DOS-style case-insensitive look-up of relative names.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace zaq {

// The name itself when it exists (or is absolute); else the unique case-insensitive
// match of a relative name in its directory; else the name itself.
std::string lookUpFile(const std::string& name);

// Failures are thrown as DoorFailure with the code for the operating-system error
// (53 missing file, 70 permission, 76 missing directory, 75 other), and 62 for
// reading past the end.
class TextFile {
 public:
  static std::unique_ptr<TextFile> openForReading(const std::string& name);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool atEnd();
  // One line without its line end.
  std::string readLine();
  // One DOOR.DEF item: leading blanks skipped; "quoted, with commas" or up to the next
  // comma or line end.
  std::string readItem();

 private:
  explicit TextFile(std::FILE* file) : file_(file) {}
  int peek();
  int get();
  std::FILE* file_;
};

// Record `number` (from 1) of `size` bytes of a record file. Throws DoorFailure; 62 when
// the file holds no whole record of that number.
std::string readRecord(const std::string& name, long number, std::size_t size);

// Creates the file empty when missing; never truncates or changes an existing one.
void createIfMissing(const std::string& name);

// Appends bytes to a file, creating it when missing, in one write.
void appendToFile(const std::string& name, const std::string& bytes);

}  // namespace zaq
