// Code page 437 to Unicode and back, by a fixed table: the door then needs no iconv
// module of the machine it was built on (a static door copied to a system that keeps
// glibc's gconv modules elsewhere would otherwise send '?' for every byte above 127).
// The control bytes show as the glyphs a PC screen draws for them, not as controls.
#include "text/code_page_437.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace zaq {

namespace {

constexpr char32_t controlGlyphs[32] = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};
constexpr char32_t houseGlyph = U'\u2302';  // byte 127

// Bytes 0..31 show as symbols on a PC screen (faces, suits, arrows); 127 is a house.
constexpr std::string_view lowLookAlikes = " ********o******><|!PS-|^v><L-^v";
constexpr char houseLookAlike = '^';
// Bytes 128..255, sixteen to a group: accented letters, currency, box drawing, blocks,
// Greek letters and mathematical signs.
constexpr std::string_view highLookAlikes =
    "CueaaaaceeeiiiAA"  // 128
    "EaAooouuyOUcLYPf"  // 144
    "aiounNao?--?"
    "?!<>"               // 160 (split so that no trigraph forms)
    "###|++++++|+++++"   // 176
    "++++-++++++++=++"   // 192
    "+++++++++++#####"   // 208
    "aBGpSsutFTOd8fen"   // 224
    "=+><||/~o..vn2# ";  // 240
static_assert(lowLookAlikes.size() == 32 && highLookAlikes.size() == 128);
// Bytes 128..255: letters with accents, box drawing, blocks, Greek and mathematics.
constexpr char32_t upperGlyphs[128] = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0',
};

constexpr std::array<char32_t, 256> glyphs = [] {
  std::array<char32_t, 256> all{};
  for (std::size_t byte = 0; byte < 256; ++byte)
    all[byte] = byte < 32     ? controlGlyphs[byte]
                : byte < 127  ? static_cast<char32_t>(byte)
                : byte == 127 ? houseGlyph
                              : upperGlyphs[byte - 128];
  return all;
}();

// Every glyph lies below U+10000, so three bytes of UTF-8 hold it.
struct Utf8Glyph {
  char bytes[3];
  std::size_t length;
};
constexpr std::array<Utf8Glyph, 256> utf8Glyphs = [] {
  std::array<Utf8Glyph, 256> all{};
  for (std::size_t byte = 0; byte < 256; ++byte) {
    const char32_t c = glyphs[byte];
    Utf8Glyph& g = all[byte];
    if (c < 0x80) {
      g = {{static_cast<char>(c)}, 1};
    } else if (c < 0x800) {
      g = {{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))}, 2};
    } else {
      g = {{static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))},
           3};
    }
  }
  return all;
}();

// The upper half by glyph, for the way back.
struct GlyphByte {
  char32_t glyph;
  unsigned char byte;
};
constexpr std::array<GlyphByte, 128> bytesByGlyph = [] {
  std::array<GlyphByte, 128> all{};
  for (std::size_t i = 0; i < 128; ++i)
    all[i] = {upperGlyphs[i], static_cast<unsigned char>(128 + i)};
  std::sort(all.begin(), all.end(),
            [](const GlyphByte& a, const GlyphByte& b) { return a.glyph < b.glyph; });
  return all;
}();
static_assert(std::adjacent_find(bytesByGlyph.begin(), bytesByGlyph.end(),
                                 [](const GlyphByte& a, const GlyphByte& b) {
                                   return a.glyph == b.glyph;
                                 }) == bytesByGlyph.end(),
              "each glyph of the upper half belongs to one byte");

}  // namespace

char32_t codePage437Glyph(unsigned char byte) { return glyphs[byte]; }

std::string_view codePage437Utf8(unsigned char byte) {
  const Utf8Glyph& g = utf8Glyphs[byte];
  return {g.bytes, g.length};
}

char asciiLookAlike(unsigned char byte) {
  if (byte < 32) return lowLookAlikes[byte];
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return houseLookAlike;
  return highLookAlikes[byte - 128];
}

std::optional<unsigned char> codePage437Byte(char32_t character) {
  if (character < 128) return static_cast<unsigned char>(character);
  const auto found = std::lower_bound(
      bytesByGlyph.begin(), bytesByGlyph.end(), character,
      [](const GlyphByte& entry, char32_t wanted) { return entry.glyph < wanted; });
  if (found == bytesByGlyph.end() || found->glyph != character) return std::nullopt;
  return found->byte;
}

}  // namespace zaq
