// Blanks around a value as the door's files and lines write it: only the space
// character counts, as DOS programs pad with it.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// The text without its leading and trailing blanks; "" for blanks only.
std::string withoutBlanksAround(std::string_view text);
// The text without its leading blanks.
std::string withoutLeadingBlanks(std::string_view text);
// The text without the blanks, tabs, CRs and LFs around it, as XML and HTTP values
// are written.
std::string withoutWhiteSpaceAround(std::string_view text);

}  // namespace zaq
