// Text files read line by line and item by item, DOS-style name look-up, records,
// and the create and append operations, with the failure codes they report; files
// that are not regular files, symbolic links where the door writes, and long lines
// read in pieces that an end signal cuts.
#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>
#include <set>
#include <sstream>
#include <thread>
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

  // An absolute path as a host writes it: the last part in any case, directories as written.
  EXPECT_EQ(lookUpFile((directory / "node1/DORINFO1.DEF").string()),
            (directory / "node1/dorinfo1.def").string());
  std::string otherCaseDirectory = (directory / "NODE1/dorinfo1.def").string();
  EXPECT_EQ(lookUpFile(otherCaseDirectory), otherCaseDirectory);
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

TEST(FileFailureCode, OperatingSystemErrorsBecomeDoorCodes) {
  struct Case {
    int errnoValue;
    const char* path;
    int expected;
  } cases[] = {
      {ENOENT, "DOOR.DEF", 53}, {ENOENT, "/no/such/dir/DOOR.SYS", 76},
      {ENOTDIR, "A/B", 76},     {EACCES, "X", 70},
      {EPERM, "X", 70},         {EISDIR, "X", 75},
      {EIO, "X", 75},           {ENAMETOOLONG, "X", 52},
      {ENOSPC, "X", 61},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fileFailureCode(c.errnoValue, c.path), c.expected) << c.errnoValue;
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
      std::string record =
          "Error > " + std::to_string(w) + std::string(300, char('a' + w)) + "\r\n";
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

// A FIFO (with and without a process at its other end), a device and a directory are
// refused at once with 75 by every operation, never waited on, and never written.
TEST_F(TextFileTest, OnlyRegularFilesAreReadOrWritten) {
  ASSERT_EQ(mkfifo((directory / "PIPE").c_str(), 0666), 0);
  std::filesystem::create_symlink("/dev/zero", directory / "ZERO");
  std::filesystem::create_directory(directory / "ADIR");
  const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> operations = {
      {"read a line", [](const std::string& name) { TextFile::openForReading(name)->readLine(); }},
      {"read a record", [](const std::string& name) { readRecord(name, 1, 128); }},
      {"create if missing", [](const std::string& name) { createIfMissing(name); }},
      {"append", [](const std::string& name) { appendToFile(name, "record\r\n"); }},
  };
  for (bool otherEnd : {false, true}) {
    // A reader holding the FIFO open, so that an open for writing would not fail by itself.
    int pipeReader = otherEnd ? ::open((directory / "PIPE").c_str(), O_RDONLY | O_NONBLOCK) : -1;
    for (const char* name : {"PIPE", "ZERO", "ADIR"}) {
      for (const auto& [what, operation] : operations) {
        const auto& run = operation;  // a lambda cannot capture a structured binding in clang 14
        EXPECT_EQ(failureOf([&] { run(name); }), code::PathFileAccessError)
            << what << " on " << name << (otherEnd ? ", FIFO held open" : "");
      }
    }
    for (const auto& [what, operation] : operations) {
      try {
        operation("PIPE");
      } catch (const DoorFailure& failure) {
        EXPECT_STREQ(failure.what(), "PIPE: a FIFO, not a regular file") << what;
      }
    }
    if (pipeReader >= 0) {
      char byte;
      EXPECT_EQ(::read(pipeReader, &byte, 1), 0) << "nothing was written into the FIFO";
      ::close(pipeReader);
    }
  }
}

// Nothing is written or created through a link: an append to a link fails with 75, a
// bulletin created where a link to nothing stands fails as missing (53). Reading
// through a link, and making sure a linked file exists, work as for the file itself.
TEST_F(TextFileTest, NothingIsWrittenOrCreatedThroughALink) {
  writeFile("target.txt", "kept\r\n");
  std::filesystem::create_symlink("target.txt", directory / "LINKED");
  std::filesystem::create_symlink("made-through-link.txt", directory / "DANGLING");

  EXPECT_EQ(failureOf([] { appendToFile("LINKED", "record\r\n"); }), code::PathFileAccessError);
  EXPECT_EQ(failureOf([] { appendToFile("DANGLING", "record\r\n"); }), code::PathFileAccessError);
  EXPECT_EQ(failureOf([] { createIfMissing("DANGLING"); }), code::FileNotFound);
  EXPECT_EQ(failureOf([] { createIfMissing("LINKED"); }), 0);
  EXPECT_EQ(TextFile::openForReading("LINKED")->readLine(), "kept");

  EXPECT_EQ(readFile("target.txt"), "kept\r\n");
  EXPECT_FALSE(std::filesystem::exists(directory / "made-through-link.txt"));
  EXPECT_TRUE(std::filesystem::is_symlink(directory / "LINKED"));
  EXPECT_TRUE(std::filesystem::is_symlink(directory / "DANGLING"));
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
