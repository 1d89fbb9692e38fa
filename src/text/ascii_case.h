// Letter case of ASCII text, for names that compare without regard to it: DOS file
// names, HTTP header names, XML attribute values, the values of options.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

char lowerAscii(char c);
// The text with A..Z as a..z; every other byte as it is.
std::string lowerAscii(std::string_view text);

}  // namespace zaq
