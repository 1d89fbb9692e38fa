// The PC character set (code page 437) in Unicode, for drawing the screen model on a
// terminal, for a caller's UTF-8 terminal, and for turning typed characters back into
// PC bytes.
#pragma once

#include <optional>
#include <string_view>

namespace zaq {

// The character a PC screen shows for the byte; the control bytes 1..31 and 127 are
// glyphs too (smileys, card suits, arrows, the house), byte 0 shows as a blank.
char32_t codePage437Glyph(unsigned char byte);
// The same character in UTF-8 (one to three bytes).
std::string_view codePage437Utf8(unsigned char byte);

// The ASCII character that looks most like the byte's glyph: `#` for blocks, `+ - |` for
// box lines, letters without their accents; printable ASCII as it is.
char asciiLookAlike(unsigned char byte);

// The PC byte for a character typed at the sysop's or a UTF-8 caller's terminal: ASCII as it is,
// other characters when code page 437 has them (128..255), nothing otherwise.
std::optional<unsigned char> codePage437Byte(char32_t character);

}  // namespace zaq
