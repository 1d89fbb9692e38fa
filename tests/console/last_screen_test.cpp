// The last screen printed for the sysop's terminal in its character set: the glyphs
// the set has, ASCII look-alikes for the rest, and never a control byte, C1 included.
#include "console/last_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace zaq {
namespace {

ScreenModel screenOf(const std::string& row1, const std::string& row3) {
  ScreenModel model;
  model.write(row1);
  model.moveCursor(3, 1);
  model.write(row3);
  return model;
}

// é, full block, right half block, horizontal line, florin, a face, the house, double
// horizontal line, greater-or-equal; row 2 stays empty, row 3 ends in blanks.
TEST(LastScreen, EachCharacterSetGetsItsOwnFormsOrLookAlikes) {
  const ScreenModel model = screenOf("Caf\x82 \xdb\xde \xc4\x9f \x01\x7f \xcd\xf2", "END   ");
  struct Case {
    const char* codeset;
    std::string text;
  } cases[] = {
      {"UTF-8", "Caf\u00e9 \u2588\u2590 \u2500\u0192 \u263a\u2302 \u2550\u2265\n\nEND\n"},
      {"ANSI_X3.4-1968", "Cafe ## -f *^ =>\n\nEND\n"},
      {"ISO-8859-1", "Caf\xe9 ## -f *^ =>\n\nEND\n"},
      // KOI8-R keeps its double line (0xA0); its blocks, line and signs at 0x80..0x9F go.
      {"KOI8-R", "Cafe ## -f *^ \xa0>\n\nEND\n"},
      {"CP1252", "Caf\xe9 ## -f *^ =>\n\nEND\n"},  // the florin would be 0x83
      // The PC set itself: é and the florin are C1 bytes there, the face and house controls.
      {"IBM437",
       "Cafe \xdb\xde \xc4"
       "f *^ \xcd\xf2\n\nEND\n"},
      {"NO-SUCH-SET", "Cafe ## -f *^ =>\n\nEND\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(lastScreenText(model, c.codeset), c.text) << c.codeset;
}

TEST(LastScreen, NoControlByteInAnySetForAnyGlyph) {
  ScreenModel model;
  for (int byte = 0; byte < 256; ++byte)
    if (byte != 12 && byte != 13 && byte != 29)
      model.write(std::string(1, static_cast<char>(byte)));
  for (const char* codeset : {"UTF-8", "ANSI_X3.4-1968", "ISO-8859-1", "ISO-8859-15", "KOI8-R",
                              "KOI8-U", "CP1251", "CP1252", "IBM437", "IBM850"}) {
    const std::string text = lastScreenText(model, codeset);
    const bool utf8 = std::string(codeset) == "UTF-8";
    for (unsigned char byte : text) {
      EXPECT_TRUE(byte == '\n' || (byte >= 0x20 && byte != 0x7f))
          << codeset << ": byte " << int(byte);
      if (!utf8) {
        EXPECT_FALSE(byte >= 0x80 && byte <= 0x9f) << codeset << ": byte " << int(byte);
      }
    }
  }
}

TEST(LastScreen, AnEmptyScreenPrintsNothing) {
  EXPECT_EQ(lastScreenText(ScreenModel{}, "UTF-8"), "");
}

}  // namespace
}  // namespace zaq
