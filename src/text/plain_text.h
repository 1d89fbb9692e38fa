// Text from outside (a caller, a drop file, a command line) made safe to write into a
// log line, a message or a report: one line that drives no terminal.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// The text with every control character (0..31 and 127) written as '?'.
std::string controlsAsQuestionMarks(std::string_view text);

}  // namespace zaq
