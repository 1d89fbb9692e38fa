// The door's command line: GNU long options (--name=value or --name value, anywhere)
// for what a BBS host must say, and every other word joined into the command tail,
// which start-up scans for the node number and the speed lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/door_state.h"

namespace zaq {

struct CommandLine {
  std::string tail;                       // the words that are not options, joined by blanks
  std::optional<std::string> dropFile;    // --drop-file: replaces DOOR.DEF item 3
  std::optional<std::string> line;        // --line: replaces DOOR.DEF item 4
  std::optional<std::string> doorDir;     // --door-dir: the door's directory
  std::optional<CharsetSetting> charset;  // --charset: the caller's character set
  std::optional<int> sendTimeoutSeconds;  // --send-timeout: how long a send waits for the caller
  ScreenSetting screen = ScreenSetting::None;  // --screen: auto or ROWSxCOLUMNS (fixedScreen)
  ScreenSize fixedScreen;
  bool delErases = false;       // --del-erases
  bool plainBulletins = false;  // --plain-bulletins: the plain pager only
  bool check = false;           // --check: the set-up check instead of a call
  bool help = false;
  bool version = false;
  std::string error;  // a one-line message for a wrong option; empty when all is well
};

// The words after the program name. Only words beginning with "--" are options; a
// word "--" alone ends them, so every word after it belongs to the tail.
CommandLine parseCommandLine(const std::vector<std::string>& words);

// The usage summary --help prints, and the line --version prints.
std::string usageText();
std::string versionText();

}  // namespace zaq
