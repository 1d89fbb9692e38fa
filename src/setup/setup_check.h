// zaqreader --check: reads DOOR.DEF, the drop file and the command line as a call
// would, then looks at the line, the door directory and the bulletins, printing one
// line per check: "ok" and what was found, or "PROBLEM" with what is wrong and how
// to fix it. It writes nothing, opens no call and changes no line settings.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "setup/command_line.h"

namespace zaq {

// The command line as a call takes it (its tail, --drop-file, --line), in the door's
// directory. Returns the exit status: 0 when every check holds, 1 otherwise.
int runSetupCheck(const CommandLine& commandLine, const std::vector<std::string>& bulletinNames,
                  std::FILE* out);

}  // namespace zaq
