// How every reader and writer of files/ opens: the failures of an open carry their codes,
// files that are not regular files are refused, and nothing is written or created
// through a symbolic link.
#include "files/regular_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/failure.h"
#include "files/create_if_missing.h"
#include "files/locked_append.h"
#include "files/record_file.h"
#include "files/text_file.h"
#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;
using test::failureOf;

class RegularFileTest : public DoorTest {};

TEST_F(RegularFileTest, OpeningFailuresCarryTheirCodes) {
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

// A FIFO (with and without a process at its other end), a device and a directory are
// refused at once with 75 by every operation, never waited on, and never written.
TEST_F(RegularFileTest, OnlyRegularFilesAreReadOrWritten) {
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
TEST_F(RegularFileTest, NothingIsWrittenOrCreatedThroughALink) {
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

}  // namespace
}  // namespace zaq
