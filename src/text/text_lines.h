// A whole text taken apart into its lines, as every text file of the door and zaqnews is
// read: LF or CR LF ends a line, and a CR at the very end is dropped too.
#pragma once

#include <string_view>
#include <vector>

namespace zaq {

// The lines without their ends; a last line without an end counts, and a text that
// ends with a line end has no empty line after it. The views point into `text`.
std::vector<std::string_view> textLines(std::string_view text);

}  // namespace zaq
