// The command line fed any words (the input split at NUL bytes, which no argument can
// hold): the options parsed, then the scan of the tail for the node number, the
// RBBS-PC record number and the locked speed of /C and /C=.
#include "setup/command_line.h"

#include <string>
#include <vector>

#include "core/door_state.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  resetCallState();
  std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  bool anyOption = false;
  std::string joined;
  for (std::size_t start = 0;;) {
    std::size_t end = input.find('\0', start);
    words.push_back(
        input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    anyOption = anyOption || words.back().compare(0, 2, "--") == 0;
    joined += (words.size() > 1 ? " " : "") + words.back();
    if (end == std::string::npos) break;
    start = end + 1;
  }
  CommandLine commandLine = parseCommandLine(words);
  if (!commandLine.error.empty()) {
    fuzz::require(anyOption, "only an option word is an error");
    fuzz::require(commandLine.error.find("--") != std::string::npos, "the error names the option");
    fuzz::require(commandLine.error.find('\n') == std::string::npos, "the error is one line");
    return 0;
  }
  const bool helpAlone = words.size() == 1 && words.front() == "-h";
  if (!anyOption)
    fuzz::require(commandLine.help == helpAlone, "without options only -h alone asks for help");
  if (helpAlone) return 0;
  if (!anyOption)
    fuzz::require(commandLine.tail == joined, "without options every word is the tail, in order");
  fuzz::require(commandLine.tail.size() <= input.size(), "the tail holds no more than the words");

  const std::string& tail = commandLine.tail;
  if (!fuzz::runsThrough([&tail] { scanCommandLine(tail); })) return 0;
  fuzz::require(doorConfig.rbbsRecordNumber >= 2, "the record number is at least 2");
  bool speedSwitch = tail.find("/C") != std::string::npos || tail.find("/c") != std::string::npos;
  fuzz::require(speedSwitch || doorConfig.lockedSpeed == 0, "no speed is locked without /C");
  return 0;
}
