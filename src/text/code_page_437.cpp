// Code page 437 to Unicode: iconv's IBM437 for the printable bytes, a table of our own
// for the control bytes, which iconv maps to control characters rather than to the
// glyphs a PC screen shows for them. Built once, on first use.
#include "text/code_page_437.h"

#include <iconv.h>

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "text/utf8.h"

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

struct Tables {
  std::array<char32_t, 256> glyphs{};
  std::array<std::string, 256> utf8;
  std::map<char32_t, unsigned char> bytes;  // 128..255 only
};

const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    for (std::size_t byte = 0; byte < 256; ++byte)
      t.glyphs[byte] = static_cast<char32_t>(byte < 128 ? byte : '?');
    for (std::size_t byte = 0; byte < 32; ++byte) t.glyphs[byte] = controlGlyphs[byte];
    t.glyphs[127] = houseGlyph;
    iconv_t converter = iconv_open("UTF-32LE", "IBM437");
    if (converter != reinterpret_cast<iconv_t>(-1)) {
      for (std::size_t byte = 128; byte < 256; ++byte) {
        char in = static_cast<char>(byte);
        unsigned char out[4] = {};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(out);
        std::size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) !=
                static_cast<std::size_t>(-1) &&
            outLeft == 0)
          t.glyphs[byte] =
              static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
      }
      iconv_close(converter);
    }
    for (std::size_t byte = 128; byte < 256; ++byte)
      t.bytes.emplace(t.glyphs[byte], static_cast<unsigned char>(byte));
    for (std::size_t byte = 0; byte < 256; ++byte) t.utf8[byte] = utf8Of(t.glyphs[byte]);
    return t;
  }();
  return built;
}

}  // namespace

char32_t codePage437Glyph(unsigned char byte) { return tables().glyphs[byte]; }

std::string_view codePage437Utf8(unsigned char byte) { return tables().utf8[byte]; }

char asciiLookAlike(unsigned char byte) {
  if (byte < 32) return lowLookAlikes[byte];
  if (byte < 127) return static_cast<char>(byte);
  if (byte == 127) return houseLookAlike;
  return highLookAlikes[byte - 128];
}

std::optional<unsigned char> codePage437Byte(char32_t character) {
  if (character < 128) return static_cast<unsigned char>(character);
  auto found = tables().bytes.find(character);
  if (found == tables().bytes.end()) return std::nullopt;
  return found->second;
}

}  // namespace zaq
