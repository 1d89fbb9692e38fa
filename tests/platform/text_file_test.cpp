// Text files read line by line and item by item, DOS-style name look-up, records,
// and the create and append operations, with the failure codes they report.
#include "platform/text_file.h"

#include <cerrno>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "core/failure.h"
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

TEST_F(TextFileTest, LookUpPrefersTheExactNameThenAUniqueCaseInsensitiveOne) {
  writeFile("door.sys", "x");
  EXPECT_EQ(lookUpFile("DOOR.SYS"), "door.sys");
  EXPECT_EQ(lookUpFile("door.sys"), "door.sys");
  EXPECT_EQ(lookUpFile("NOTHERE.TXT"), "NOTHERE.TXT");  // created under this name

  writeFile("DOOR.SYS", "y");
  EXPECT_EQ(lookUpFile("DOOR.SYS"), "DOOR.SYS");
  writeFile("Door.Sys", "z");
  EXPECT_EQ(lookUpFile("DOOR.sys"), "DOOR.sys");  // three candidates: none is chosen

  std::filesystem::create_directory(directory / "node1");
  writeFile("node1/dorinfo1.def", "x");
  EXPECT_EQ(lookUpFile("node1/DORINFO1.DEF"), "node1/dorinfo1.def");
  EXPECT_EQ(lookUpFile("nodir/DORINFO1.DEF"), "nodir/DORINFO1.DEF");
  std::string absolute = (directory / "DORINFO1.DEF").string();
  EXPECT_EQ(lookUpFile(absolute), absolute);
}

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
      {"a\rb\r\n", {"a\rb"}},              // a lone CR is part of the line
      {"a\r", {"a"}},                      // a CR cut off by the end
      {"a\r\n\x1a" "b\r\n", {"a"}},        // nothing after the DOS end mark is read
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
      {"COM1   \r\n", {"COM1"}},               // trailing blanks dropped
      {"\" x \"\r\n", {" x "}},                 // but kept inside quotes
      {"a,,b\r\n", {"a", "", "b"}},
      {"\r\n\r\n   \r\nA\r\n", {"A"}},        // empty lines are skipped
      {"\"abc\"def,g\r\n", {"abc", "g"}},       // text after the closing quote dropped
      {"\"abc\r\nd\r\n", {"abc", "d"}},         // an unclosed quote ends with its line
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

TEST(FileFailureCode, OperatingSystemErrorsBecomeDoorCodes) {
  struct Case {
    int errnoValue;
    const char* path;
    int expected;
  } cases[] = {
      {ENOENT, "DOOR.DEF", 53},  {ENOENT, "/no/such/dir/DOOR.SYS", 76},
      {ENOTDIR, "A/B", 76},      {EACCES, "X", 70},
      {EPERM, "X", 70},          {EISDIR, "X", 75},
      {EIO, "X", 75},            {ENAMETOOLONG, "X", 52},
      {ENOSPC, "X", 61},
  };
  for (const Case& c : cases) EXPECT_EQ(fileFailureCode(c.errnoValue, c.path), c.expected) << c.errnoValue;
}

TEST_F(TextFileTest, OpeningFailuresCarryTheirCodes) {
  writeFile("PLAIN", "x");
  std::filesystem::create_directory(directory / "ADIR");
  auto readFirst = [](const std::string& name) {
    return [name] { TextFile::openForReading(name)->readLine(); };
  };
  EXPECT_EQ(failureOf(readFirst("MISSING.SYS")), code::FileNotFound);
  EXPECT_EQ(failureOf(readFirst("NODIR/DOOR.SYS")), code::PathNotFound);
  EXPECT_EQ(failureOf(readFirst("PLAIN/DOOR.SYS")), code::PathNotFound);
  EXPECT_EQ(failureOf(readFirst("ADIR")), code::PathFileAccessError);
  EXPECT_EQ(failureOf([] { appendToFile("NODIR/ERRORS.DOR", "x"); }), code::PathNotFound);
  EXPECT_EQ(failureOf([] { appendToFile("ADIR", "x"); }), code::PathFileAccessError);
}

TEST_F(TextFileTest, RecordsByNumberAndNeverCreated) {
  writeFile("MESSAGES", std::string(128, '1') + std::string(128, '2') + std::string(128, '3') +
                            std::string(100, '4'));
  EXPECT_EQ(readRecord("messages", 1, 128), std::string(128, '1'));
  EXPECT_EQ(readRecord("MESSAGES", 3, 128), std::string(128, '3'));
  EXPECT_EQ(failureOf([] { readRecord("MESSAGES", 4, 128); }), code::InputPastEnd);  // partial
  EXPECT_EQ(failureOf([] { readRecord("MESSAGES", 5, 128); }), code::InputPastEnd);
  EXPECT_EQ(failureOf([] { readRecord("MESSAGES", 0x7fffffffffffffffL, 128); }),
            code::InputPastEnd);
  EXPECT_EQ(failureOf([] { readRecord("NOFILE", 2, 128); }), code::FileNotFound);
  EXPECT_FALSE(std::filesystem::exists(directory / "NOFILE"));
}

TEST_F(TextFileTest, CreateIfMissingKeepsAnExistingFile) {
  createIfMissing("NEW.ZAQ");
  EXPECT_TRUE(std::filesystem::exists(directory / "NEW.ZAQ"));
  EXPECT_EQ(readFile("NEW.ZAQ"), "");
  writeFile("old.zaq", "news\r\n");
  createIfMissing("OLD.ZAQ");
  EXPECT_EQ(readFile("old.zaq"), "news\r\n");
  EXPECT_FALSE(std::filesystem::exists(directory / "OLD.ZAQ"));
}

TEST_F(TextFileTest, AppendsCreateTheFileAndAddAtTheEnd) {
  appendToFile("ERRORS.DOR", "one\r\n");
  appendToFile("ERRORS.DOR", "two\r\n");
  EXPECT_EQ(readFile("ERRORS.DOR"), "one\r\ntwo\r\n");
  writeFile("errors.dor", "old\r\n");
  std::filesystem::remove(directory / "ERRORS.DOR");
  appendToFile("ERRORS.DOR", "new\r\n");
  EXPECT_EQ(readFile("errors.dor"), "old\r\nnew\r\n");
}

TEST_F(TextFileTest, AppendsOfSeveralWritersNeverInterleave) {
  constexpr int writers = 4, records = 200;
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([w] {
      // Each writer opens the file for every record, as each node of a BBS would.
      std::string record = "Error > " + std::to_string(w) + std::string(300, char('a' + w)) + "\r\n";
      for (int r = 0; r < records; ++r) appendToFile("ERRORS.DOR", record);
    });
  }
  for (auto& thread : threads) thread.join();
  std::istringstream log(readFile("ERRORS.DOR"));
  std::string line;
  int count = 0;
  while (std::getline(log, line)) {
    ++count;
    ASSERT_EQ(line.size(), 8 + 1 + 300 + 1u) << count;
    char letter = static_cast<char>('a' + (line[8] - '0'));
    EXPECT_EQ(line.substr(9, 300), std::string(300, letter));
  }
  EXPECT_EQ(count, writers * records);
}

}  // namespace
}  // namespace zaq
