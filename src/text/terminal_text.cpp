/*
 * Cleans UTF-8 text, then measures, cuts and wraps it by terminal columns. The measuring functions
 * expect sound UTF-8, such as terminalSafeUtf8 returns, and decode it one character at a time.
 * Each character is measured by itself, so a sequence joined by U+200D counts as the sum of its
 * parts.
 */
#include "text/terminal_text.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "text/utf8.h"

namespace zaq {

namespace {

// Both ends belong to the range.
struct Range {
  char32_t first, last;
};

// Combining marks and zero-width characters: drawn over the character before them.
constexpr Range zeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4}, {0x0E31, 0x0E31}, {0x0E34, 0x0E3A},
    {0x0E47, 0x0E4E}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
};

// East Asian wide and full-width characters, and the emoji terminals draw two wide.
constexpr Range doubleWidth[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

template <std::size_t N>
bool within(const Range (&ranges)[N], char32_t character) {
  return std::any_of(std::begin(ranges), std::end(ranges), [character](const Range& range) {
    return character >= range.first && character <= range.last;
  });
}

// The character at the start of sound UTF-8 and its length in bytes.
char32_t firstCharacter(std::string_view utf8, std::size_t& length) {
  // Bytes are fed until the decoder yields a character; length is then the number of bytes fed.
  Utf8Decoder decoder;
  for (length = 1; length <= utf8.size(); ++length)
    if (std::optional<char32_t> character =
            feedUtf8(decoder, static_cast<unsigned char>(utf8[length - 1])))
      return *character;
  // No character came out, so all the remaining bytes count as one piece, character 0, one column
  // wide. The loop left length one past the end, and callers use it to step forward.
  length = utf8.size();
  return 0;
}

}  // namespace

std::string terminalSafeUtf8(std::string_view bytes, std::size_t mostBytes) {
  std::string safe;
  Utf8Decoder decoder;
  for (char byte : bytes) {
    std::optional<char32_t> character = feedUtf8(decoder, static_cast<unsigned char>(byte));
    if (!character) continue;
    char32_t c = *character;
    if (c == '\t' || c == '\r') c = ' ';
    if ((c < 0x20 && c != '\n') || (c >= 0x7F && c <= 0x9F)) continue;
    std::string encoded = utf8Of(c);
    // Tested before appending, so no character is split: with mostBytes 4, "ab" and a three-byte
    // character make 5, and the result stays "ab".
    if (safe.size() + encoded.size() > mostBytes) break;
    safe += encoded;
  }
  return safe;
}

int terminalColumns(char32_t character) {
  if (within(zeroWidth, character)) return 0;
  if (within(doubleWidth, character)) return 2;
  return 1;
}

std::size_t terminalWidth(std::string_view utf8) {
  std::size_t columns = 0;
  while (!utf8.empty()) {
    std::size_t length;
    columns += static_cast<std::size_t>(terminalColumns(firstCharacter(utf8, length)));
    utf8.remove_prefix(length);
  }
  return columns;
}

std::string_view firstColumns(std::string_view utf8, std::size_t width) {
  std::size_t columns = 0, bytes = 0;
  while (bytes < utf8.size()) {
    std::size_t length;
    auto taken =
        static_cast<std::size_t>(terminalColumns(firstCharacter(utf8.substr(bytes), length)));
    // Marks of width 0 still fit once the width is used up, so a last letter keeps its accents.
    // With width 3, two wide characters give only the first, 2 columns.
    if (columns + taken > width) break;
    columns += taken;
    bytes += length;
  }
  return utf8.substr(0, bytes);
}

// Only the space parts words; a line feed would stay inside a word and count as a column, so
// paragraphs must be split beforehand. An empty or blank paragraph gives no lines.
std::vector<std::string> wrapTerminalColumns(std::string_view paragraph, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t lineColumns = 0;
  std::size_t at = 0;
  width = std::max<std::size_t>(width, 2);  // a wide character always fits
  while (at < paragraph.size()) {
    if (paragraph[at] == ' ') {
      ++at;
      continue;
    }
    std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
    std::string_view word = paragraph.substr(at, end - at);
    at = end;
    std::size_t wordColumns = terminalWidth(word);
    // The 1 is the joining blank: at width 10 a line of 4 columns takes a word of 5, but not one
    // of 6.
    if (!line.empty() && lineColumns + 1 + wordColumns <= width) {
      line += ' ';
      line += word;
      lineColumns += 1 + wordColumns;
      continue;
    }
    if (!line.empty()) lines.push_back(std::move(line));
    // A moved-from string holds an unspecified value, so it is emptied before reuse.
    line.clear();
    // Ends because each piece holds at least one character, which the minimum width of 2 ensures;
    // an empty piece would repeat forever.
    while (wordColumns > width) {
      std::string_view piece = firstColumns(word, width);
      lines.emplace_back(piece);
      word.remove_prefix(piece.size());
      wordColumns = terminalWidth(word);
    }
    // The rest of a cut word opens the next line, so later words can still join it.
    line = word;
    lineColumns = wordColumns;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace zaq
