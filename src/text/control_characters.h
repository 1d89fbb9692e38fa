// Text from outside (a caller, a drop file, a command line) made safe to write into a
// log line, a message or a report: one line that drives no terminal.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// The text with every control character written as '?': C0 (0..31), DEL (127) and C1,
// both as a byte 128..159 (which a terminal in an 8-bit mode takes as a control, 155
// as the start of an escape sequence) and as its UTF-8 form (194 128..159). The bytes
// of other UTF-8 letters are kept, and so are the bytes 160..255 of a code page, so
// that a letter such as a code page 437 one in 128..159 is the only thing given up.
std::string controlsAsQuestionMarks(std::string_view text);

}  // namespace zaq
