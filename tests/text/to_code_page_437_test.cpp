// UTF-8 to code page 437 for the bulletins: the characters the PC has, base letters for
// the accents it lacks, punctuation, and never a control byte.
#include "text/to_code_page_437.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace zaq {
namespace {

std::string utf8Of(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | c >> 6);
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | c >> 18);
    s += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

TEST(ToCodePage437, CharactersTheCodePageHasBecomeTheirBytes) {
  EXPECT_EQ(toCodePage437("Plain ASCII ~!"), "Plain ASCII ~!");
  EXPECT_EQ(toCodePage437("café Über £5 ½ «oui» Straße ñ α π ° ±"),
            "caf\x82 \x9A"
            "ber \x9C"
            "5 \xAB \xAEoui\xAF Stra\xE1"
            "e \xA4 \xE0 \xE3 \xF8 \xF1");
}

TEST(ToCodePage437, LettersWhoseAccentIsMissingBecomeTheirBaseLetter) {
  struct Case {
    const char* utf8;
    const char* expected;
  } cases[] = {
      {"São Paulo, ação, Ãõ", "Sao Paulo, a\x87\x61o, Ao"},
      {"Kraków, Łódź, żółć",
       "Krak\xA2w, L\xA2"
       "dz, z\xA2l\x63"},
      {"Győr, Erdő, Ő", "Gyor, Erdo, O"},
      {"București, Ștefan, Țară, ţ ş", "Bucuresti, Stefan, Tara, t s"},
      {"Hà Nội, Việt Nam, Ơ ư", "H\x85 Noi, Viet Nam, O u"},
      {"Ærø, œuvre, Ĳ, ×", "\x92ro, oeuvre, IJ, x"},
      {"Øre ø Ý Þþ ð", "Ore o Y Tt d"},
      {"a\xCC\x83o", "ao"},  // a with a combining tilde
  };
  for (const Case& c : cases) EXPECT_EQ(toCodePage437(c.utf8), c.expected) << c.utf8;
}

// Cyrillic in Latin letters; Greek keeps the letters code page 437 draws and spells the
// rest in Latin letters. Neither leaves a '?'.
TEST(ToCodePage437, CyrillicAndGreekAreSpelledInLatinLetters) {
  struct Case {
    const char* utf8;
    const char* expected;
  } cases[] = {
      {"Привет, Москва! Щука, объём, Юля, Ясно", "Privet, Moskva! Shchuka, obyom, Yulya, Yasno"},
      {"Київ і Львів, Ґанок, Єва", "Kiyiv i Lviv, Ganok, Yeva"},
      {"Ђорђе, Љубљана, Њива, Џеп", "Djordje, Ljubljana, Njiva, Dzep"},
      {"αβγδε πστφ ΓΣΦΘΩ μ ς", "\xE0\xE1g\xEB\xEE \xE3\xE5\xE7\xED \xE2\xE4\xE8\xE9\xEA \xE6 \xE5"},
      {"Αθήνα, Ελλάδα, ψυχή, Χάος", "Athin\xE0, Ell\xE0\xEB\xE0, psychi, Ch\xE0o\xE5"},
  };
  for (const Case& c : cases) EXPECT_EQ(toCodePage437(c.utf8), c.expected) << c.utf8;
  EXPECT_FALSE(mostlyUnshowableInCodePage437("Москва и Αθήνα"));
  EXPECT_FALSE(mostlyUnshowableInCodePage437("Tokyo 東京 2026"));
  EXPECT_TRUE(mostlyUnshowableInCodePage437("北京的新桥 2026"));
  EXPECT_TRUE(mostlyUnshowableInCodePage437("שלום עולם"));
  EXPECT_FALSE(mostlyUnshowableInCodePage437(""));
}

TEST(ToCodePage437, PunctuationBecomesItsClosestForm) {
  EXPECT_EQ(toCodePage437("“Yes,” she said — it’s ‘done’… 5–7 €3 ™ ©\u00a0x \u2022 y"),
            "\"Yes,\" she said -- it's 'done'... 5-7 EUR3 (TM) (C) x \xF9 y");
  EXPECT_EQ(toCodePage437("soft\u00adhyphen zero\u200bwidth \ufeffbom"),
            "softhyphen zerowidth bom");
}

TEST(ToCodePage437, AnythingElseIsAQuestionMark) {
  EXPECT_EQ(toCodePage437("שלום 日本 😀 Ω"), "???? ?? ? \xEA");
  // Malformed: a lone continuation byte, a cut sequence, an overlong '/', a surrogate,
  // a byte that never starts a character.
  EXPECT_EQ(toCodePage437("a\x80"
                          "b"),
            "a?b");
  EXPECT_EQ(toCodePage437("a\xC3"), "a?");
  EXPECT_EQ(toCodePage437("\xC0\xAF"), "??");
  EXPECT_EQ(toCodePage437("\xED\xA0\x80"), "?");  // a surrogate: one broken character
  EXPECT_EQ(toCodePage437("\xFF"
                          "x"),
            "?x");
}

// Besides C0 and DEL, the bytes a terminal in 8-bit mode takes for DCS, SOS, CSI, OSC,
// PM and APC: the six characters code page 437 has there become letters.
TEST(ToCodePage437, NoCharacterEverGivesAControlByte) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c == 0xD800) c = 0xE000;
    for (char byte : toCodePage437(utf8Of(c))) {
      auto value = static_cast<unsigned char>(byte);
      ASSERT_TRUE(value >= 32 && value != 127 && value != 0x90 && value != 0x98 && value != 0x9B &&
                  value != 0x9D && value != 0x9E && value != 0x9F)
          << std::hex << static_cast<unsigned>(c);
    }
  }
  EXPECT_EQ(toCodePage437("Price ¢2J ¥0;PWNED£ Éire ÿ ₧ ƒ"), "Price c2J Y0;PWNED\x9C Eire y Pts f");
  EXPECT_EQ(toCodePage437("\x1b[2J\x1b[31mred\ttab\r\nnext\x7f\u0085\u009b"),
            " [2J [31mred tab  next   ");
}

TEST(ToCodePage437, TheLocaleDoesNotMatter) {
  const std::string text = "ação Łódź Ștefan “q” …";
  std::string inC = (std::setlocale(LC_ALL, "C"), toCodePage437(text));
  std::string inUtf8 = (std::setlocale(LC_ALL, "C.UTF-8"), toCodePage437(text));
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(inC, inUtf8);
  EXPECT_EQ(inC,
            "a\x87\x61o L\xA2"
            "dz Stefan \"q\" ...");
}

}  // namespace
}  // namespace zaq
