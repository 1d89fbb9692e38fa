// Code page 437 both ways: every byte's glyph turns back into that byte when the sysop
// types it, ASCII stays as it is, and characters the PC set lacks give nothing.
#include "text/code_page_437.h"

#include <gtest/gtest.h>

#include "text/utf8.h"

namespace zaq {
namespace {

TEST(CodePage437, EveryUpperByteComesBackFromItsGlyph) {
  for (int byte = 128; byte < 256; ++byte) {
    char32_t glyph = codePage437Glyph(static_cast<unsigned char>(byte));
    EXPECT_GE(glyph, 0xA0u) << byte;  // a real glyph, not an ASCII stand-in
    EXPECT_EQ(codePage437Byte(glyph), byte) << byte;
  }
}

TEST(CodePage437, GlyphsOfEachKindOfByte) {
  struct Case {
    unsigned char byte;
    char32_t glyph;
  } cases[] = {
      {0x00, U' '},      {0x01, U'\u263a'}, {0x1f, U'\u25bc'}, {'A', U'A'},
      {0x7f, U'\u2302'}, {0x80, U'\u00c7'}, {0x9c, U'\u00a3'}, {0xb0, U'\u2591'},
      {0xc9, U'\u2554'}, {0xdb, U'\u2588'}, {0xde, U'\u2590'}, {0xe1, U'\u00df'},
      {0xe6, U'\u00b5'}, {0xf9, U'\u2219'}, {0xfa, U'\u00b7'}, {0xff, U'\u00a0'},
  };
  for (const Case& c : cases) EXPECT_EQ(codePage437Glyph(c.byte), c.glyph) << int{c.byte};
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(codePage437Utf8(static_cast<unsigned char>(byte)),
              utf8Of(codePage437Glyph(static_cast<unsigned char>(byte))))
        << byte;
}

TEST(CodePage437, TypedCharacters) {
  struct Case {
    char32_t typed;
    std::optional<unsigned char> byte;
  } cases[] = {
      {U'A', 'A'},       {U'\r', '\r'},     {U'\x1b', 0x1b},   {U'\x7f', 0x7f},
      {U'\u00e9', 0x82}, {U'\u00a3', 0x9c}, {U'\u00bd', 0xab}, {U'\u2591', 0xb0},
      {U'\u00a0', 0xff}, {U'\u20ac', {}},   {U'\u00c3', {}},   {U'\U0001F600', {}},
      {U'\u263a', {}},  // shown for byte 1, but control bytes are never typed as glyphs
  };
  for (const Case& c : cases)
    EXPECT_EQ(codePage437Byte(c.typed), c.byte) << static_cast<unsigned>(c.typed);
}

}  // namespace
}  // namespace zaq
