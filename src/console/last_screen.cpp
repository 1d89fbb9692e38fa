// Each code page 437 glyph is converted once per printout with iconv into the
// terminal's character set; a glyph that the set lacks, or whose form there would
// hold a control byte, is shown as its ASCII look-alike (text/code_page_437.h).
#include "console/last_screen.h"

#include <iconv.h>
#include <strings.h>

#include <array>
#include <string_view>

#include "text/code_page_437.h"

namespace zaq {

namespace {

bool isUtf8(const std::string& codeset) {
  return strcasecmp(codeset.c_str(), "UTF-8") == 0 || strcasecmp(codeset.c_str(), "UTF8") == 0;
}

// No C0 control or DEL anywhere (a stateful set's escapes included), and outside UTF-8,
// whose continuation bytes run from 0x80, no byte 0x80..0x9F. Code page 437 has no
// glyph among the C1 code points, so UTF-8 text never holds one.
bool safeOnTerminal(std::string_view bytes, bool utf8) {
  for (unsigned char byte : bytes) {
    if (byte < 0x20 || byte == 0x7F) return false;
    if (!utf8 && byte >= 0x80 && byte <= 0x9F) return false;
  }
  return true;
}

// The form of every code page 437 byte in the character set.
std::array<std::string, 256> formsIn(const std::string& codeset) {
  std::array<std::string, 256> forms;
  const bool utf8 = isUtf8(codeset);
  iconv_t converter = iconv_open(codeset.c_str(), "UTF-32LE");
  const bool converts = converter != reinterpret_cast<iconv_t>(-1);
  for (int byte = 0; byte < 256; ++byte) {
    const char32_t glyph = codePage437Glyph(static_cast<unsigned char>(byte));
    if (glyph >= 0x20 && glyph < 0x7F) {
      forms[byte] = std::string(1, static_cast<char>(glyph));
      continue;
    }
    forms[byte] = std::string(1, asciiLookAlike(static_cast<unsigned char>(byte)));
    if (!converts) continue;
    char in[4] = {static_cast<char>(glyph & 0xFF), static_cast<char>((glyph >> 8) & 0xFF),
                  static_cast<char>((glyph >> 16) & 0xFF), static_cast<char>(glyph >> 24)};
    char out[16];
    char* inPointer = in;
    char* outPointer = out;
    std::size_t inLeft = sizeof in, outLeft = sizeof out;
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) ==
        static_cast<std::size_t>(-1))
      continue;
    // The end of a stateful set's shifted run, so that the form stands on its own.
    if (iconv(converter, nullptr, nullptr, &outPointer, &outLeft) == static_cast<std::size_t>(-1))
      continue;
    std::string_view form(out, sizeof out - outLeft);
    if (safeOnTerminal(form, utf8)) forms[byte] = std::string(form);
  }
  if (converts) iconv_close(converter);
  return forms;
}

}  // namespace

std::string lastScreenText(const ScreenModel& model, const std::string& codeset) {
  int lastRow = 0;
  for (int row = 1; row <= ScreenModel::rows; ++row)
    if (model.rowText(row).find_first_not_of(' ') != std::string::npos) lastRow = row;
  if (lastRow == 0) return "";
  const std::array<std::string, 256> forms = formsIn(codeset);
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    std::string line;
    for (unsigned char glyph : model.rowText(row)) line += forms[glyph];
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

}  // namespace zaq
