// The call log's lines: timestamp, node and event; control characters written as
// '?'; a log that cannot be written leaves the call alone; doors appending at once
// leave every line whole.
#include "files/call_log.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

#include "support/door_fixture.h"

namespace zaq::test {
namespace {

class CallLogTest : public DoorTest {
 protected:
  std::vector<std::string> logLines() { return readLines(callLogName); }
};

TEST_F(CallLogTest, TimestampNodeAndEventOnOneLine) {
  clock.setDate(2026, 3, 7);
  clock.setTime(9, 5, 4);
  logEvent("before any node");
  setCallLogNode(12);
  logEvent("name \"A\x1b[2JB\r\nC\x7f\" \xc3\xa9");
  setCallLogNode(0);
  logEvent("none");
  EXPECT_EQ(readFile(callLogName),
            "2026-03-07T09:05:04 node - before any node\n"
            "2026-03-07T09:05:04 node 12 name \"A?[2JB??C?\" \xc3\xa9\n"
            "2026-03-07T09:05:04 node - none\n");
}

TEST_F(CallLogTest, OnlyTheFirstEndOfACallIsLogged) {
  logCallEnd("carrier lost");
  logCallEnd("returned to the BBS");
  EXPECT_EQ(logLines(),
            std::vector<std::string>{"2026-06-15T12:00:00 node - call end: carrier lost"});
}

// A directory, a link or a FIFO in the log's place, or a directory nobody may write:
// the line is lost, nothing is thrown, nothing waits, and nothing is followed.
TEST_F(CallLogTest, ALogThatCannotBeWrittenIsPassedOver) {
  writeFile("ELSEWHERE", "kept\n");
  ASSERT_EQ(symlink("ELSEWHERE", callLogName), 0);
  logEvent("through a link");
  EXPECT_EQ(readFile("ELSEWHERE"), "kept\n");
  ASSERT_EQ(unlink(callLogName), 0);

  ASSERT_EQ(mkfifo(callLogName, 0600), 0);
  logEvent("into a FIFO");  // with nobody reading, an open that waited would hang here
  ASSERT_EQ(unlink(callLogName), 0);

  ASSERT_EQ(mkdir(callLogName, 0700), 0);
  logEvent("into a directory");
  ASSERT_EQ(rmdir(callLogName), 0);

  // Root may write anywhere, so the last case runs as an ordinary user in a child.
  ASSERT_EQ(chmod(directory.c_str(), 0555), 0);
  EXPECT_EQ(exitStatusOf([] {
              if (!dropRootForChild()) return 99;
              logEvent("in a read-only directory");
              return access(callLogName, F_OK) == 0 ? 1 : 0;
            }),
            0);
  ASSERT_EQ(chmod(directory.c_str(), 0700), 0);
}

// Doors of several nodes log into one directory at the same moment: every line is
// one of theirs, whole, and none is lost.
TEST_F(CallLogTest, DoorsAppendingAtOnceLeaveEveryLineWhole) {
  constexpr int doors = 4, linesEach = 2000;
  const std::string filler(300, 'x');
  const std::vector<int> statuses = exitStatusesOf(doors, [&filler](int door) {
    setCallLogNode(door + 1);
    for (int n = 0; n < linesEach; ++n) logEvent("line " + std::to_string(n) + " " + filler);
    return 0;
  });
  ASSERT_EQ(statuses, std::vector<int>(doors, 0));
  std::map<std::string, int> nextOfNode;
  int lines = 0;
  for (const std::string& line : logLines()) {
    ++lines;
    std::istringstream fields(line);
    std::string time, nodeWord, node, lineWord, number, rest;
    fields >> time >> nodeWord >> node >> lineWord >> number >> rest;
    ASSERT_EQ(time, "2026-06-15T12:00:00") << line;
    ASSERT_EQ(lineWord, "line") << line;
    ASSERT_EQ(rest, filler) << line;
    ASSERT_EQ(std::stoi(number), nextOfNode[node]++) << line;  // each door's lines in its order
  }
  EXPECT_EQ(lines, doors * linesEach);
  EXPECT_EQ(nextOfNode.size(), static_cast<std::size_t>(doors));
}

}  // namespace
}  // namespace zaq::test
