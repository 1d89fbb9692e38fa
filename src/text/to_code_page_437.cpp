// UTF-8 to code page 437 by tables of our own, not glibc iconv's //TRANSLIT: iconv takes
// its transliterations from the locale's LC_CTYPE, and in the C locale (cron's) it turns
// ã, ő, ł and ș into '?' where C.UTF-8 gives a, o, l and s. The characters code page 437
// has come from codePage437Byte; a letter it lacks becomes its base letter from the
// tables below (Latin-1, Latin Extended-A, the Romanian, pinyin and Vietnamese letters),
// punctuation its closest ASCII or code page 437 form. Greek keeps the letters code page
// 437 has (its alpha, beta, gamma, delta, epsilon, mu, pi, sigma, tau, phi, theta and
// omega) and spells the others in Latin letters (ISO 843); Cyrillic is spelled in Latin
// letters as passports do.
#include "text/to_code_page_437.h"

#include <optional>

#include "text/code_page_437.h"
#include "text/utf8.h"

namespace zaq {

namespace {

// Base letters of U+00C0..U+00FF and U+0100..U+017F, one per character; '\0' where the
// character is no letter or needs two letters (handled in `twoLetters`).
constexpr char latin1Letters[] =
    "AAAAAAACEEEEIIII"
    "DNOOOOO\0OUUUUYTs"
    "aaaaaaaceeeeiiii"
    "dnooooo\0ouuuuyty";
static_assert(sizeof latin1Letters == 64 + 1);
constexpr char extendedALetters[] =
    "AaAaAaCcCcCcCcDd"
    "DdEeEeEeEeEeGgGg"
    "GgGgHhHhIiIiIiIi"
    "Ii\0\0JjKkkLlLlLlL"
    "lLlNnNnNnnNnOoOo"
    "Oo\0\0RrRrRrSsSsSs"
    "SsTtTtTtUuUuUuUu"
    "UuUuWwYyYZzZzZzs";
static_assert(sizeof extendedALetters == 128 + 1);

// Ranges where capital and small forms of one letter alternate (Ǎ ǎ, Ạ ạ Ả ả ...).
struct LetterPairs {
  char32_t first, last;
  char capital;
};
constexpr LetterPairs letterPairs[] = {
    {0x01A0, 0x01A1, 'O'}, {0x01AF, 0x01B0, 'U'}, {0x01CD, 0x01CE, 'A'}, {0x01CF, 0x01D0, 'I'},
    {0x01D1, 0x01D2, 'O'}, {0x01D3, 0x01DC, 'U'}, {0x0218, 0x0219, 'S'}, {0x021A, 0x021B, 'T'},
    {0x1EA0, 0x1EB7, 'A'}, {0x1EB8, 0x1EC7, 'E'}, {0x1EC8, 0x1ECB, 'I'}, {0x1ECC, 0x1EE3, 'O'},
    {0x1EE4, 0x1EF1, 'U'}, {0x1EF2, 0x1EF9, 'Y'},
};

// The texts stand in the tables themselves rather than behind pointers: a table of
// pointers is relocated, so written, at every start of a position-independent door and
// becomes memory of its own in each door; these stay read-only and shared.
struct Replacement {
  char32_t character;
  char text[5];
};
constexpr Replacement twoLetters[] = {
    {0x00D7, "x"}, {0x0132, "IJ"}, {0x0133, "ij"}, {0x0152, "OE"}, {0x0153, "oe"},
};
// Blanks and punctuation; an empty text drops the character.
constexpr Replacement punctuation[] = {
    {0x00A0, " "},    {0x00AD, ""},    {0x00B4, "'"},   {0x00A9, "(C)"},  {0x00AE, "(R)"},
    {0x00B9, "1"},    {0x00B3, "3"},   {0x00BE, "3/4"}, {0x02BC, "'"},    {0x02C6, "^"},
    {0x02DC, "~"},    {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},    {0x2013, "-"},
    {0x2014, "--"},   {0x2015, "--"},  {0x2018, "'"},   {0x2019, "'"},    {0x201A, "'"},
    {0x201B, "'"},    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},   {0x201F, "\""},
    {0x2022, "\xF9"}, {0x2026, "..."}, {0x2032, "'"},   {0x2033, "\""},   {0x2039, "<"},
    {0x203A, ">"},    {0x2044, "/"},   {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x2212, "-"},
    {0x200B, ""},     {0x200C, ""},    {0x200D, ""},    {0x200E, ""},     {0x200F, ""},
    {0x2060, ""},     {0xFEFF, ""},    {0x202F, " "},   {0x205F, " "},    {0x3000, " "},
};

// Greek letters with tonos or dialytika, U+0386..U+03CE, as their plain letter; 0 where
// there is none.
char32_t plainGreekLetter(char32_t character) {
  switch (character) {
    case 0x0386:
      return 0x0391;
    case 0x0388:
      return 0x0395;
    case 0x0389:
      return 0x0397;
    case 0x038A:
    case 0x03AA:
      return 0x0399;
    case 0x038C:
      return 0x039F;
    case 0x038E:
    case 0x03AB:
      return 0x03A5;
    case 0x038F:
      return 0x03A9;
    case 0x03AC:
      return 0x03B1;
    case 0x03AD:
      return 0x03B5;
    case 0x03AE:
      return 0x03B7;
    case 0x0390:
    case 0x03AF:
    case 0x03CA:
      return 0x03B9;
    case 0x03CC:
      return 0x03BF;
    case 0x03B0:
    case 0x03CD:
    case 0x03CB:
      return 0x03C5;
    case 0x03CE:
      return 0x03C9;
    default:
      break;
  }
  return character >= 0x0391 && character <= 0x03C9 && character != 0x03A2 ? character : 0;
}

// The Greek letters U+0391..U+03C9 in Latin letters; an empty text where code page 437
// has the letter itself.
constexpr char greekLatin[][3] = {
    "A", "V", "G", "D", "E", "Z", "I", "Th", "I",  "K",  "L",  "M", "N", "X", "O",
    "P", "R", "",  "S", "T", "Y", "F", "Ch", "Ps", "O",  "I",  "Y", "a", "e", "i",
    "i", "y", "a", "v", "g", "d", "e", "z",  "i",  "th", "i",  "k", "l", "m", "n",
    "x", "o", "p", "r", "s", "s", "t", "y",  "f",  "ch", "ps", "o",
};
static_assert(sizeof greekLatin / sizeof greekLatin[0] == 0x03C9 - 0x0391 + 1);

// Greek letters drawn by a code page 437 byte that Unicode gives another character: mu
// (the micro sign's byte), beta (sharp s), final sigma (sigma).
constexpr Replacement greekInCodePage437[] = {{0x03BC, "\xE6"}, {0x03B2, "\xE1"}, {0x03C2, "\xE5"}};

// Cyrillic U+0400..U+045F in Latin letters; hard and soft signs are dropped.
constexpr char cyrillicLatin[][5] = {
    // U+0400..U+040F
    "E",
    "Yo",
    "Dj",
    "Gj",
    "Ye",
    "Dz",
    "I",
    "Yi",
    "J",
    "Lj",
    "Nj",
    "C",
    "Kj",
    "I",
    "U",
    "Dz",
    // U+0410..U+042F
    "A",
    "B",
    "V",
    "G",
    "D",
    "E",
    "Zh",
    "Z",
    "I",
    "Y",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "R",
    "S",
    "T",
    "U",
    "F",
    "Kh",
    "Ts",
    "Ch",
    "Sh",
    "Shch",
    "",
    "Y",
    "",
    "E",
    "Yu",
    "Ya",
    // U+0430..U+044F
    "a",
    "b",
    "v",
    "g",
    "d",
    "e",
    "zh",
    "z",
    "i",
    "y",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "r",
    "s",
    "t",
    "u",
    "f",
    "kh",
    "ts",
    "ch",
    "sh",
    "shch",
    "",
    "y",
    "",
    "e",
    "yu",
    "ya",
    // U+0450..U+045F
    "e",
    "yo",
    "dj",
    "gj",
    "ye",
    "dz",
    "i",
    "yi",
    "j",
    "lj",
    "nj",
    "c",
    "kj",
    "i",
    "u",
    "dz",
};
static_assert(sizeof cyrillicLatin / sizeof cyrillicLatin[0] == 0x60);

// A Greek or Cyrillic letter in code page 437 or Latin letters; false for any other.
bool appendGreekOrCyrillic(char32_t character, std::string& out) {
  if (character >= 0x0400 && character <= 0x045F) {
    out += cyrillicLatin[character - 0x0400];
    return true;
  }
  if (character == 0x0490 || character == 0x0491) {  // Ukrainian ghe with upturn
    out += character == 0x0490 ? 'G' : 'g';
    return true;
  }
  char32_t letter = plainGreekLetter(character);
  if (letter == 0) return false;
  if (std::optional<unsigned char> byte = codePage437Byte(letter)) {
    out += static_cast<char>(*byte);
    return true;
  }
  for (const Replacement& r : greekInCodePage437)
    if (r.character == letter) {
      out += r.text;
      return true;
    }
  out += greekLatin[letter - 0x0391];
  return true;
}
// The characters whose code page 437 bytes 0x90, 0x98, 0x9B, 0x9D, 0x9E and 0x9F a
// terminal that takes 8-bit controls reads as DCS, SOS, CSI, OSC, PM and APC: feed text
// never sends them, so that a title of "¢2J" cannot clear a caller's screen.
constexpr Replacement eightBitControls[] = {
    {0x00C9, "E"}, {0x00FF, "y"}, {0x00A2, "c"}, {0x00A5, "Y"}, {0x20A7, "Pts"}, {0x0192, "f"},
};

bool isBlankOrControl(char32_t character) {
  return character < 32 || (character >= 0x7F && character < 0xA0) ||
         (character >= 0x2000 && character <= 0x200A) || character == 0x2028 || character == 0x2029;
}

void appendCodePage437(char32_t character, std::string& out) {
  if (isBlankOrControl(character)) {
    out += ' ';
    return;
  }
  if (character >= 0x0300 && character <= 0x036F) return;  // a combining accent
  for (const Replacement& r : punctuation)
    if (r.character == character) {
      out += r.text;
      return;
    }
  for (const Replacement& r : eightBitControls)
    if (r.character == character) {
      out += r.text;
      return;
    }
  if (std::optional<unsigned char> byte = codePage437Byte(character)) {
    out += static_cast<char>(*byte);
    return;
  }
  for (const Replacement& r : twoLetters)
    if (r.character == character) {
      out += r.text;
      return;
    }
  if (appendGreekOrCyrillic(character, out)) return;
  char letter = '\0';
  if (character >= 0x00C0 && character <= 0x00FF) letter = latin1Letters[character - 0x00C0];
  if (character >= 0x0100 && character <= 0x017F) letter = extendedALetters[character - 0x0100];
  for (const LetterPairs& pairs : letterPairs)
    if (character >= pairs.first && character <= pairs.last) {
      bool small = (character - pairs.first) % 2 == 1;
      letter = small ? static_cast<char>(pairs.capital - 'A' + 'a') : pairs.capital;
    }
  out += letter != '\0' ? letter : '?';
}

}  // namespace

std::string toCodePage437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  Utf8Decoder decoder;
  for (char byte : utf8) {
    const bool inside = decoder.pendingBytes > 0;
    const auto value = static_cast<unsigned char>(byte);
    if (std::optional<char32_t> character = feedUtf8(decoder, value)) {
      if (inside && value < 0x80) out += '?';  // the ASCII byte cut a character short
      appendCodePage437(*character, out);
    } else if (decoder.pendingBytes == 0 || (inside && value >= 0xC0)) {
      // A byte that begins no character, a character broken or in an overlong form, or
      // a lead byte that cuts the one before it short.
      out += '?';
    }
  }
  if (decoder.pendingBytes > 0) out += '?';  // cut short by the end of the text
  return out;
}

bool mostlyUnshowableInCodePage437(std::string_view utf8) {
  std::size_t letters = 0, unshowable = 0;
  Utf8Decoder decoder;
  std::string shown;
  for (char byte : utf8) {
    std::optional<char32_t> character = feedUtf8(decoder, static_cast<unsigned char>(byte));
    if (!character || *character <= ' ' || *character == '?' || isBlankOrControl(*character))
      continue;
    ++letters;
    shown.clear();
    appendCodePage437(*character, shown);
    unshowable += shown == "?" ? 1 : 0;
  }
  return unshowable * 2 > letters;
}

}  // namespace zaq
