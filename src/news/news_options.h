// zaqnews's command line: GNU long options, as the door's (--name VALUE or --name=VALUE).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zaq {

struct NewsOptions {
  std::string doorDir;                    // --door-dir; empty: the current directory
  std::string stateDir;                   // --state-dir; empty: .zaqnews in the door directory
  std::optional<std::string> print;       // --print BULLETIN
  std::optional<std::string> importOpml;  // --import-opml FILE
  bool force = false;
  bool quiet = false;
  bool check = false;
  bool help = false;
  bool version = false;
  std::string error;  // a one-line message for a wrong command line; empty when all is well
};

NewsOptions parseNewsOptions(const std::vector<std::string>& words);

std::string newsUsageText();
std::string newsVersionText();

}  // namespace zaq
