// UTF-8 both ways, written once for the door, the sysop's screen and the tools: one
// character encoded, and a decoder fed one byte at a time that takes only sound
// characters (no overlong forms, no surrogates, nothing above U+10FFFF).
#pragma once

#include <optional>
#include <string>

namespace zaq {

// Appends the character's one to four bytes.
void appendUtf8(std::string& bytes, char32_t character);
std::string utf8Of(char32_t character);

// The character being decoded: its value so far, the continuation bytes it still
// needs, and the least value its length may encode (longer forms are broken).
struct Utf8Decoder {
  char32_t value = 0;
  int pendingBytes = 0;
  char32_t minimum = 0;
};

// Feeds one byte: the character once it is whole, an ASCII byte at once; nothing while
// the character is not whole, or when the byte breaks it (the broken bytes are dropped,
// and a byte that begins no character is dropped too).
std::optional<char32_t> feedUtf8(Utf8Decoder& decoder, unsigned char byte);

}  // namespace zaq
