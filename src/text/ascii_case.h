// Letter case of ASCII text, for names that compare without regard to it: DOS file
// names, bulletin names, HTTP header names, XML attribute values, the values of options;
// and for the command line's switches, read in capitals as DOS programs read them.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

char lowerAscii(char c);
// The text with A..Z as a..z; every other byte as it is.
std::string lowerAscii(std::string_view text);

char upperAscii(char c);
// The text with a..z as A..Z; every other byte as it is.
std::string upperAscii(std::string_view text);

// The same text but for the case of its ASCII letters.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b);

}  // namespace zaq
