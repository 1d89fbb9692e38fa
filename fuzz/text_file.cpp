// The text-file reading under DOOR.DEF and the line-per-value drop files, across the
// boundary where the reader fetches the next 64 KB. The input's first two bytes give a
// padding of 8192 to 73727 bytes, the rest is a file; the file is read line by line
// and item by item, then read again behind the padding: a first line of that many
// blanks (cut at the longest line kept), and for items the same blanks, which items
// skip. Both readings must agree, wherever the refill falls.
#include "files/text_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/fuzz_support.h"

using namespace zaq;

namespace {

constexpr std::size_t mostReads = 10000;

std::vector<std::string> readAll(const std::string& path, bool items) {
  std::vector<std::string> read;
  fuzz::runsThrough([&] {
    auto file = TextFile::openForReading(path);
    while (read.size() < mostReads) read.push_back(items ? file->readItem() : file->readLine());
  });
  return read;
}

std::string writeFile(const std::string& name, const std::string& bytes) {
  return fuzz::writeScratchFile(name, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                bytes.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  std::size_t padding = 8192 + (static_cast<std::size_t>(data[0]) << 8 | data[1]);
  std::string content(reinterpret_cast<const char*>(data + 2), size - 2);

  std::vector<std::string> lines = readAll(writeFile("PLAIN", content), false);
  for (const std::string& line : lines)
    fuzz::require(line.find('\n') == std::string::npos, "a line holds no line feed");
  std::vector<std::string> paddedLines =
      readAll(writeFile("PADDED", std::string(padding, ' ') + "\r\n" + content), false);
  fuzz::require(
      !paddedLines.empty() && paddedLines[0] == std::string(std::min(padding, longestLine), ' '),
      "a long line is cut at the longest line kept");
  if (lines.size() < mostReads)
    fuzz::require(std::vector<std::string>(paddedLines.begin() + 1, paddedLines.end()) == lines,
                  "lines read the same wherever the refill falls");

  std::vector<std::string> items = readAll(writeFile("PLAIN", content), true);
  std::vector<std::string> paddedItems =
      readAll(writeFile("PADDED", std::string(padding, ' ') + content), true);
  fuzz::require(paddedItems == items, "items read the same behind leading blanks");
  return 0;
}
