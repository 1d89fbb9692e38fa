// Reading an RSS or Atom document into a Feed: RSS 0.9x and 2.0, RSS 1.0 (RDF), Atom 1.0
// and 0.3, through libxml2 with the network, DTDs and external entities shut off and
// libxml2's size limits on. Elements are known by their namespace, whatever the prefix.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "news/feed.h"

namespace zaq {

struct ParsedFeed {
  bool ok = false;
  bool outOfTime = false;  // not ok because the deadline passed
  Feed feed;               // empty unless ok
  std::string error;       // when not ok: "line 12: Opening and ending tag mismatch: ..." or
                           // "not an RSS or Atom feed (root element <html>)"
};

// `httpCharset` is the charset of the HTTP Content-Type (quotes allowed), empty when
// there was none; it counts only where the document itself names no encoding (no BOM, no
// encoding in its declaration), and a name libxml2 cannot convert counts as none. A
// document that nothing names an encoding for and that is not UTF-8 is read as
// Windows-1252; so is the range 0x80..0x9F of one that says ISO-8859-1. Titles are one
// line; summaries are paragraphs separated by '\n'; an item's fields are empty when the
// feed lacks them (an RSS item may have no title). A document past the limits of
// markup_limits.h fails, and so does one still being read at `deadline`.
ParsedFeed parseFeed(
    std::string_view document, std::string_view httpCharset,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

}  // namespace zaq
