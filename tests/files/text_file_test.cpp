// Text files read line by line and item by item, and long lines read in pieces that an
// end signal cuts.
#include "files/text_file.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/failure.h"
#include "platform/end_signals.h"
#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;
using test::failureOf;

class TextFileTest : public DoorTest {
 protected:
  std::vector<std::string> allLines(const std::string& name) {
    auto file = TextFile::openForReading(name);
    std::vector<std::string> lines;
    while (!file->atEnd()) lines.push_back(file->readLine());
    return lines;
  }
  std::vector<std::string> allItems(const std::string& name) {
    auto file = TextFile::openForReading(name);
    std::vector<std::string> items;
    while (!file->atEnd()) items.push_back(file->readItem());
    return items;
  }
};

TEST_F(TextFileTest, LinesEndInCrLfOrLfAndByte26EndsTheFile) {
  struct Case {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\nc\r\n", {"a", "b", "c"}},
      {"\n\r\n", {"", ""}},
      {"a\rb\r\n", {"a\rb"}},  // a lone CR is part of the line
      {"a\r", {"a"}},          // a CR cut off by the end
      {"a\r\n\x1a"
       "b\r\n",
       {"a"}},  // nothing after the DOS end mark is read
      {"a\x1a\r\n", {"a"}},
      {"\x1a", {}},
      {"  x, \"y\"  \r\n", {"  x, \"y\"  "}},  // whole lines, blanks and commas kept
  };
  for (const Case& c : cases) {
    writeFile("T.TXT", c.bytes);
    EXPECT_EQ(allLines("T.TXT"), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, ReadingPastTheEndIsFailure62) {
  writeFile("T.TXT", "one\r\n\x1a\r\ntwo\r\n");
  auto file = TextFile::openForReading("T.TXT");
  EXPECT_EQ(file->readLine(), "one");
  EXPECT_TRUE(file->atEnd());
  EXPECT_EQ(failureOf([&] { file->readLine(); }), code::InputPastEnd);
  EXPECT_EQ(failureOf([&] { file->readItem(); }), code::InputPastEnd);
}

TEST_F(TextFileTest, LinesAcrossTheReadBufferAndOverlongLines) {
  // A CR LF split across the first 64 KiB piece, then a line far beyond any real value.
  std::string first(65535, 'a');
  std::string overlong(longestLine + 1000, 'b');
  writeFile("T.TXT", first + "\r\n" + "second\r\n" + overlong + "\r\nlast\r\n");
  auto lines = allLines("T.TXT");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], "second");
  EXPECT_EQ(lines[2], std::string(longestLine, 'b'));  // cut, and the count stays right
  EXPECT_EQ(lines[3], "last");
}

TEST_F(TextFileTest, ItemsWithQuotesCommasBlanksAndEmptyLines) {
  struct Case {
    std::string bytes;
    std::vector<std::string> items;
  } cases[] = {
      {"Pat\r\nJones\r\n", {"Pat", "Jones"}},
      {"Pat\nJones", {"Pat", "Jones"}},
      {"\"Smith, Jr.\",x\r\n", {"Smith, Jr.", "x"}},
      {"  a , b\r\n", {"a", "b"}},
      {"COM1   \r\n", {"COM1"}},  // trailing blanks dropped
      {"\" x \"\r\n", {" x "}},   // but kept inside quotes
      {"a,,b\r\n", {"a", "", "b"}},
      {"\r\n\r\n   \r\nA\r\n", {"A"}},     // empty lines are skipped
      {"\"abc\"def,g\r\n", {"abc", "g"}},  // text after the closing quote dropped
      {"\"abc\r\nd\r\n", {"abc", "d"}},    // an unclosed quote ends with its line
      {"\"\",x", {"", "x"}},
      {"a\x1a,b", {"a"}},
  };
  for (const Case& c : cases) {
    writeFile("T.DEF", c.bytes);
    EXPECT_EQ(allItems("T.DEF"), c.items) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFileTest, RandomBytesEndInItemsLinesOrFailure62) {
  // Each read takes at least one byte or a line end, so a file of n bytes gives at
  // most n + 1 reads before its end; odd bytes never crash or hang the reading.
  std::mt19937 random(2024);
  const char alphabet[] = {'a', ' ', ',', '"', '\r', '\n', '\x1a', '\0', '\xff', '7'};
  for (int round = 0; round < 200; ++round) {
    std::string bytes(random() % 300, ' ');
    for (char& c : bytes) c = alphabet[random() % sizeof alphabet];
    writeFile("ODD.TXT", bytes);
    for (bool byItem : {false, true}) {
      auto file = TextFile::openForReading("ODD.TXT");
      std::size_t reads = 0;
      while (!file->atEnd() && reads <= bytes.size()) {
        // Only an item search may run into the end, past blanks and empty lines.
        int failure = failureOf([&] { byItem ? file->readItem() : file->readLine(); });
        if (!byItem) {
          EXPECT_EQ(failure, 0);
        } else if (failure != 0) {
          EXPECT_EQ(failure, code::InputPastEnd);
        }
        ++reads;
      }
      EXPECT_TRUE(file->atEnd()) << testing::PrintToString(bytes);
    }
  }
}

// A line of 1 MiB is cut and skipped to its end; after an end signal each read takes at
// most one piece more, so the scan goes on in bounded steps and the lines after it are
// still read in order.
TEST_F(TextFileTest, ALongLineIsReadInPiecesThatAnEndSignalCuts) {
  constexpr std::size_t lineBytes = 1 << 20, piece = 65536;
  writeFile("LONG.ZAQ", "first\r\n" + std::string(lineBytes, 'z') + "\r\nnext\r\n");

  auto file = TextFile::openForReading("LONG.ZAQ");
  EXPECT_EQ(file->readLine(), "first");
  EXPECT_EQ(file->readLine(), std::string(longestLine, 'z'));
  EXPECT_EQ(file->readLine(), "next");

  endSignal = 1;
  file = TextFile::openForReading("LONG.ZAQ");
  EXPECT_EQ(file->readLine(), "first");
  std::size_t scanned = 0;
  int reads = 0;
  for (std::string line = file->readLine(); line != "next"; line = file->readLine()) {
    ++reads;
    EXPECT_LE(line.size(), piece) << "read " << reads;
    EXPECT_EQ(line.find_first_not_of('z'), std::string::npos) << "read " << reads;
    scanned += line.size();
    ASSERT_LT(reads, 100);
  }
  EXPECT_GT(reads, 2);
  EXPECT_EQ(scanned, lineBytes);
  EXPECT_TRUE(file->atEnd());
}

}  // namespace
}  // namespace zaq
