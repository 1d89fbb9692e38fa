// UTF-8 to code page 437 by tables of our own, not glibc iconv's //TRANSLIT: iconv takes
// its transliterations from the locale's LC_CTYPE, and in the C locale (cron's) it turns
// ã, ő, ł and ș into '?' where C.UTF-8 gives a, o, l and s. The characters code page 437
// has come from codePage437Byte; a letter it lacks becomes its base letter from the
// tables below (Latin-1, Latin Extended-A, the Romanian, pinyin and Vietnamese letters),
// punctuation its closest ASCII or code page 437 form.
#include "news/to_code_page_437.h"

#include <optional>

#include "platform/code_page_437.h"

namespace zaq {

namespace {

// The character that starts at `at`, and `at` moved past it; none for a byte that starts
// no well-formed character (overlong forms, surrogates and values past U+10FFFF
// included), and `at` moved past that one byte.
std::optional<char32_t> nextUtf8Character(std::string_view text, std::size_t& at) {
  auto byteAt = [&](std::size_t index) { return static_cast<unsigned char>(text[index]); };
  unsigned char lead = byteAt(at);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (length == 0 || lead > 0xF4 || at + length > text.size()) {
    ++at;
    return std::nullopt;
  }
  char32_t value = lead & (0x7F >> length);
  for (std::size_t index = 1; index < length; ++index) {
    unsigned char next = byteAt(at + index);
    if ((next & 0xC0) != 0x80) {
      ++at;
      return std::nullopt;
    }
    value = value << 6 | (next & 0x3F);
  }
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++at;
    return std::nullopt;
  }
  at += length;
  return value;
}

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

struct Replacement {
  char32_t character;
  const char* text;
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
  if (std::optional<unsigned char> byte = codePage437Byte(character)) {
    out += static_cast<char>(*byte);
    return;
  }
  for (const Replacement& r : twoLetters)
    if (r.character == character) {
      out += r.text;
      return;
    }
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
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (std::optional<char32_t> character = nextUtf8Character(utf8, at))
      appendCodePage437(*character, out);
    else
      out += '?';
  }
  return out;
}

}  // namespace zaq
