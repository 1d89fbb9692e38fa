// UTF-8 text from outside (a feed, the news store) made fit for a UTF-8 terminal and
// measured in the columns such a terminal gives it: a CJK character takes two, a
// combining mark none. Fixed tables, so that the result does not depend on the locale
// (the static door loads none).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zaq {

// Sound UTF-8 with no control character but the line feeds that separate paragraphs:
// a tab and a carriage return become a blank, every other C0 control, DEL and C1 is
// dropped, and so is every byte of broken UTF-8 (an overlong form, a surrogate, a
// character cut short). At most `mostBytes` bytes, cut before a whole character.
std::string terminalSafeUtf8(std::string_view bytes, std::size_t mostBytes = SIZE_MAX);

// The columns one character takes on a terminal: 0, 1 or 2.
int terminalColumns(char32_t character);
// The columns of sound UTF-8 text.
std::size_t terminalWidth(std::string_view utf8);

// Splits one paragraph of sound UTF-8 into lines of at most `width` columns, as
// wrapWords does for one-byte text: broken at blanks, runs of blanks one, a word wider
// than a line cut where the line ends (so a paragraph of CJK, which has no blanks,
// fills each line).
std::vector<std::string> wrapTerminalColumns(std::string_view paragraph, std::size_t width);

// The longest start of sound UTF-8 text that takes at most `width` columns.
std::string_view firstColumns(std::string_view utf8, std::size_t width);

}  // namespace zaq
