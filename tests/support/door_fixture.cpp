#include "support/door_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "call/call.h"
#include "call/call_state.h"
#include "core/door_state.h"
#include "core/failure.h"
#include "files/call_log.h"
#include "files/open_files.h"
#include "platform/end_signals.h"
#include "platform/time_of_day.h"
#include "reader/reader.h"
#include "setup/start_up.h"
#include "sysop/hot_keys.h"
#include "sysop/time_limit.h"
#include "term/caller_charset.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq::test {

int failureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const DoorFailure& failure) {
    return failure.code;
  }
  return 0;
}

std::vector<int> exitStatusesOf(int count, const std::function<int(int)>& fn) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    pid_t child = fork();
    if (child == 0) {
      int status = 97;
      try {
        status = fn(i);
      } catch (...) {
      }
      _exit(status);
    }
    children.push_back(child);
  }
  std::vector<int> statuses;
  for (pid_t child : children) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
      statuses.push_back(-1);
    else
      statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return statuses;
}

int exitStatusOf(const std::function<int()>& fn) {
  return exitStatusesOf(1, [&fn](int) { return fn(); })[0];
}

bool dropRootForChild() { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0); }

int occurrences(const std::string& haystack, const std::string& needle) {
  int found = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + 1))
    ++found;
  return found;
}

void DoorTest::SetUp() {
  resetCallState();
  platform = Platform{&console, &line, &clock};
  platform.connectLine = [](const LineName&) {};  // the in-memory line stays the line
  startClockDays();
  installCallHooks();
  previousDirectory_ = std::filesystem::current_path();
  std::string pattern = (std::filesystem::temp_directory_path() / "zaqtest-XXXXXX").string();
  directory = mkdtemp(pattern.data());
  std::filesystem::current_path(directory);
}

void DoorTest::TearDown() {
  resetCallState();
  platform = Platform{};
  std::filesystem::current_path(previousDirectory_);
  std::error_code ignored;
  std::filesystem::remove_all(directory, ignored);
}

void DoorTest::writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(directory / name, std::ios::binary);
  out << bytes;
}

std::string DoorTest::readFile(const std::string& name) {
  std::ifstream in(directory / name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> DoorTest::readLines(const std::string& name) {
  std::vector<std::string> lines;
  std::istringstream content(readFile(name));
  for (std::string line; std::getline(content, line);) lines.push_back(line);
  return lines;
}

void DoorTest::startRemoteCall(bool snoop, bool ansiColour) {
  nameTheLine("COM1");
  doorConfig.modemControlPort = 1020;
  doorConfig.modemStatusPort = 1022;
  doorConfig.bbsName = "TEST BBS";
  doorConfig.inactivityMinutesText = "5";
  doorConfig.sysopFirstName = "Pat";
  doorConfig.sysopLastName = "Jones";
  line.open("COM1: 19200,N,8,1,CS,DS,CD");
  callerRecord.localMode = false;
  callerRecord.snoop = snoop;
  callerRecord.graphicsMode = ansiColour ? 2 : 1;
  terminalState.ansiColour = ansiColour;
  terminalState.sendLineFeeds = true;
}

void DoorTest::startLocalCall(bool ansiColour) {
  startRemoteCall(true, ansiColour);
  line.close();
  line.closes = 0;
  nameTheLine("COM0");
  doorConfig.modemControlPort = 764;
  doorConfig.modemStatusPort = 766;
  callerRecord.localMode = true;
}

void DoorTest::freshCase() {
  resetCallState();
  line.reset();
  console.reset();
}

void DoorTest::freshRemoteCall(bool snoop, bool ansiColour) {
  freshCase();
  startRemoteCall(snoop, ansiColour);
}

bool DoorTest::endsDoor(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const DoorEnded&) {
    return true;
  }
  return false;
}

bool DoorTest::returnsToMenu(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ReturnToMenu&) {
    return true;
  }
  return false;
}

}  // namespace zaq::test
