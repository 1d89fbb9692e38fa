// UTF-8 both ways: each length of character, and every form the decoder refuses (overlong,
// surrogates, above U+10FFFF, bytes that begin nothing, characters cut short).
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace zaq {
namespace {

// Feeds the bytes one at a time and gathers what comes out. A byte that completes no character
// adds nothing, so a refused sequence leaves no trace, and one still open at the end is dropped.
std::u32string decoded(const std::string& bytes) {
  // One decoder for the whole string: it carries an unfinished character from byte to byte.
  Utf8Decoder decoder;
  std::u32string characters;
  for (char byte : bytes)
    if (std::optional<char32_t> c = feedUtf8(decoder, static_cast<unsigned char>(byte)))
      characters += *c;
  return characters;
}

// Sound bytes beside broken ones show that the decoder recovers: in e2 c3 a9 the c3 ends the cut
// character and still begins U+00E9.
TEST(FeedUtf8, SoundCharactersAndBrokenOnes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::u32string characters;
  } cases[] = {
      {"ASCII", "A\r\x7f", U"A\r\x7f"},
      {"two bytes", "\xc3\xa9", U"\u00e9"},
      {"three bytes", "\xe2\x96\x88", U"\u2588"},
      {"four bytes", "\xf0\x9f\x98\x80", U"\U0001F600"},
      {"the last of each length", "\x7f\xdf\xbf\xef\xbf\xbf\xf4\x8f\xbf\xbf",
       U"\x7f\u07ff\uffff\U0010FFFF"},
      {"overlong two bytes", "\xc0\x80\xc1\xbf", U""},
      {"overlong three bytes", "\xe0\x80\x80\xe0\x9f\xbf", U""},
      {"overlong four bytes", "\xf0\x80\x80\x80\xf0\x8f\xbf\xbf", U""},
      {"surrogates", "\xed\xa0\x80\xed\xbf\xbf", U""},
      {"above U+10FFFF", "\xf4\x90\x80\x80\xf5\x80\x80\x80", U""},
      {"a continuation byte alone",
       "\x80"
       "A\xbf",
       U"A"},
      {"cut short by ASCII",
       "\xe2\x96"
       "A",
       U"A"},
      {"cut short by a lead byte", "\xe2\xc3\xa9", U"\u00e9"},
      {"cut short by the end", "A\xf0\x9f\x98", U"A"},
      {"a broken one, then a sound one", "\xc0\xaf\xc3\xa9", U"\u00e9"},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded(c.bytes), c.characters) << c.what;
}

TEST(Utf8Of, EachLengthDecodesBack) {
  // Both sides of each change of length: U+007F takes one byte, U+0080 two; U+07FF two, U+0800
  // three.
  for (char32_t c : {U'\0', U'A', U'\x7f', U'\x80', U'\u07ff', U'\u0800', U'\ufffd', U'\U00010000',
                     U'\U0010FFFF'}) {
    const std::string bytes = utf8Of(c);
    EXPECT_EQ(bytes.size(), c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u);
    // Count and character, so that U+0000 is expected as one character, not as an empty string.
    EXPECT_EQ(decoded(bytes), std::u32string(1, c)) << static_cast<unsigned>(c);
  }
}

}  // namespace
}  // namespace zaq
