// A door in a test: fresh program-wide records, the in-memory platform installed, and
// a temporary door directory as the current directory.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "call/call_state.h"
#include "support/fakes.h"

namespace zaq::test {

// The code of the DoorFailure that fn throws; 0 when it returns.
int failureOf(const std::function<void()>& fn);

// Runs fn(0) to fn(count - 1) each in a child process of its own, all at once, and
// waits for them: their exit statuses in order, each fn's return value or 128 + the
// signal that ended the child (97 when fn threw, -1 when no child could be made).
std::vector<int> exitStatusesOf(int count, const std::function<int(int)>& fn);
// One child: its exit status, as above.
int exitStatusOf(const std::function<int()>& fn);
// In a child: becomes user nobody when the test runs as root (whom permissions do not
// bind); false when that fails.
bool dropRootForChild();

// How often needle stands in haystack, overlaps counted.
int occurrences(const std::string& haystack, const std::string& needle);

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file in the door directory.
  void writeFile(const std::string& name, const std::string& bytes);
  std::string readFile(const std::string& name);
  // The file's lines, without their line ends.
  std::vector<std::string> readLines(const std::string& name);

  // A remote call in progress: line open, not local, snoop as given, ANSI as given.
  void startRemoteCall(bool snoop = true, bool ansiColour = false);
  void startLocalCall(bool ansiColour = false);

  // For the cases of a table, each as a test of its own would start: every record reset,
  // the fake line and console as new; the clock goes on.
  void freshCase();
  // freshCase, then startRemoteCall.
  void freshRemoteCall(bool snoop = true, bool ansiColour = false);

  // Runs fn; true when it ended the door (DoorEnded), false when it returned.
  bool endsDoor(const std::function<void()>& fn);
  // Runs fn; true when it unwound to the main menu (ReturnToMenu).
  bool returnsToMenu(const std::function<void()>& fn);

  FakeClock clock;
  FakeConsole console{clock};
  FakeLine line{clock};
  std::filesystem::path directory;

 private:
  std::filesystem::path previousDirectory_;
};

}  // namespace zaq::test
