// The feed parser fed any document, then the bulletin written from what it read. The
// first byte picks the HTTP charset given beside the document. A failure leaves no feed
// and names its cause on one line; a feed read has one-line titles and no control
// character; its bulletin has lines of at most 79 columns ending in CR LF and no other
// control byte.
#include "news/feed_parser.h"

#include <string>

#include "news/bulletin_render.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr const char* charsets[] = {"", "utf-8", "ISO-8859-1", "windows-1252", "UTF-16", "bogus"};
  const char* charset = charsets[data[0] % (sizeof charsets / sizeof charsets[0])];
  std::string document(reinterpret_cast<const char*>(data + 1), size - 1);

  ParsedFeed parsed = parseFeed(document, charset);
  fuzz::requireSoundFeed(parsed);
  if (!parsed.ok) return 0;

  std::string bulletin = renderBulletin("FUZZ", {{&parsed.feed, 30, 0}}, 1798121100).bytes;
  std::size_t column = 0;
  for (std::size_t at = 0; at < bulletin.size(); ++at) {
    char c = bulletin[at];
    if (c == '\r') {
      fuzz::require(at + 1 < bulletin.size() && bulletin[at + 1] == '\n', "CR comes with LF");
      column = 0;
      ++at;
      continue;
    }
    fuzz::require(static_cast<unsigned char>(c) >= 32 && c != 127, "no control byte in a bulletin");
    fuzz::require(++column <= 79, "lines of at most 79 columns");
  }
  fuzz::require(bulletin.ends_with("\r\n"), "the last line ends in CR LF");
  return 0;
}
