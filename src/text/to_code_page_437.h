// UTF-8 text to code page 437 for the bulletins: a character code page 437 has becomes its
// byte, a letter with an accent it lacks its base letter, a Greek or Cyrillic letter it
// lacks Latin letters, common punctuation its closest form, anything else '?'. Never a
// control byte, of C0 or of the 8-bit controls a terminal may read in code page 437's
// bytes 0x90, 0x98, 0x9B, 0x9D, 0x9E and 0x9F.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

// Tab, line feed and the other controls of C0, DEL and C1 become a blank; malformed UTF-8
// becomes '?' for each byte that starts no character. The result has no byte below 32, no
// 127, none of 0x90 0x98 0x9B 0x9D 0x9E 0x9F (É ÿ ¢ ¥ ₧ ƒ become E y c Y Pts f), and does
// not depend on the locale.
std::string toCodePage437(std::string_view utf8);

// Whether more than half of the text's visible characters would be '?' in code page 437
// (Chinese, Arabic, Hebrew, ...): for a note to the sysop that a feed cannot be shown.
bool mostlyUnshowableInCodePage437(std::string_view utf8);

}  // namespace zaq
