// The colour operation run before every output while ANSI colour is on, the ANSI-to-PC
// colour table, and the caller's cursor-position sequence.
#include "term/colour.h"

#include <charconv>
#include <iterator>

#include "platform/platform.h"

namespace zaq {

const std::array<int, 32> colourTranslation{0,  4,  2,  6,  1,  5,  3,  7,  8,  12, 10,
                                            14, 9,  13, 11, 15, 16, 20, 18, 22, 17, 21,
                                            19, 23, 24, 28, 26, 30, 25, 29, 27, 31};

namespace {

// The last style asked for and what it gives: the local screen's PC colours and the
// caller's colour sequence. A bulletin asks for the same style with every line, so they
// are worked out again only when the style differs.
TextStyle built{-1, -1, -1, -1};
int localForeground = 0, localBackground = 0;
std::string sequence;

// Out of line, so that the colour step of an output in the same style stays short.
[[gnu::noinline]] void build(const TextStyle& style) {
  int localIndex = style.foreground + (style.bright == 1 ? 8 : 0) + (style.blink == 1 ? 16 : 0);
  localForeground = colourTranslation.at(localIndex);
  localBackground = colourTranslation.at(style.background);
  sequence = "\x1b[3";
  sequence += static_cast<char>('0' + style.foreground);
  sequence += ";4";
  sequence += static_cast<char>('0' + style.background);
  if (style.blink == 1) sequence += ";5";
  if (style.bright == 1) sequence += ";1";
  sequence += 'm';
  built = style;
}

}  // namespace

std::string_view applyColour(TextStyle& style, bool localOnly) {
  // Text never goes out in its background colour: an equal pair becomes that colour on
  // black, black on black becomes white on black.
  if (style.foreground == style.background) {
    style.background = 0;
    if (style.foreground == 0) style.foreground = 7;
  }
  if (style != built) build(style);
  platform.console->setColours(localForeground, localBackground);
  if (localOnly) {
    style.blink = 0;
    style.bright = 0;
    return "";
  }
  style.blink = 0;
  style.bright = 1;
  return sequence;
}

void appendPositionSequence(std::string& to, int row, int column) {
  // Two numbers of at most 11 characters each and the four of the sequence itself.
  char position[32] = "\x1b[";
  char* end = std::to_chars(position + 2, std::end(position), row).ptr;
  *end++ = ';';
  end = std::to_chars(end, std::end(position), column).ptr;
  *end++ = 'H';
  to.append(position, end);
}

}  // namespace zaq
