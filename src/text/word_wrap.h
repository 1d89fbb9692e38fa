// Word wrapping for text shown on an 80-column screen: lines broken at blanks, a word
// longer than a line cut where the line ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zaq {

// Splits one paragraph into lines of at most `width` characters (bytes: the text is
// already in a one-byte character set). Runs of blanks between words become one blank;
// blanks at the start and end of the paragraph are dropped. An empty paragraph gives
// no line.
std::vector<std::string> wrapWords(std::string_view paragraph, std::size_t width);

}  // namespace zaq
