// HTML to text fed any bytes: paragraphs separated by single line feeds, no other
// control character, no blank at a paragraph's start or end and never two together;
// its code page 437 form holds no control byte.
#include "news/html_text.h"

#include <string>

#include "news/markup_limits.h"
#include "support/fuzz_support.h"
#include "text/to_code_page_437.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string html(reinterpret_cast<const char*>(data), size);
  std::string text;
  try {
    text = htmlToText(html);
  } catch (const MarkupLimitExceeded&) {
    return 0;  // an element of too many attributes: refused whole
  }
  if (text.empty()) return 0;
  fuzz::require(text.front() != '\n' && text.back() != '\n', "no line feed at either end");
  for (std::size_t at = 0; at < text.size(); ++at) {
    char c = text[at];
    auto byte = static_cast<unsigned char>(c);
    fuzz::require((byte >= 32 && byte != 127) || c == '\n', "no control character but line feeds");
    char next = at + 1 < text.size() ? text[at + 1] : '\0';
    if (c == '\n')
      fuzz::require(next != '\n' && next != ' ', "no empty paragraph, no leading blank");
    if (c == ' ')
      fuzz::require(next != ' ' && next != '\n' && next != '\0', "single blanks inside");
  }
  fuzz::require(text.front() != ' ', "no blank at the start");
  for (char c : toCodePage437(text)) {
    auto byte = static_cast<unsigned char>(c);
    fuzz::require(byte >= 32 && byte != 127, "code page 437 text holds no control byte");
  }
  return 0;
}
