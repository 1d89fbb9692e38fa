// Appends create the file, add at its end, and never interleave with other writers'.
#include "files/locked_append.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;

class LockedAppendTest : public DoorTest {};

TEST_F(LockedAppendTest, AppendsCreateTheFileAndAddAtTheEnd) {
  appendToFile("ERRORS.DOR", "one\r\n");
  appendToFile("ERRORS.DOR", "two\r\n");
  EXPECT_EQ(readFile("ERRORS.DOR"), "one\r\ntwo\r\n");
  writeFile("errors.dor", "old\r\n");
  std::filesystem::remove(directory / "ERRORS.DOR");
  appendToFile("ERRORS.DOR", "new\r\n");
  EXPECT_EQ(readFile("errors.dor"), "old\r\nnew\r\n");
}

TEST_F(LockedAppendTest, AppendsOfSeveralWritersNeverInterleave) {
  constexpr int writers = 4, records = 200;
  std::vector<std::thread> threads;
  threads.reserve(writers);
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

}  // namespace
}  // namespace zaq
