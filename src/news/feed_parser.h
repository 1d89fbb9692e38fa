// Reading a feed's document into a Feed: RSS 0.9x and 2.0, RSS 1.0 (RDF), Atom 1.0 and
// 0.3, through libxml2 with the network, DTDs and external entities shut off and
// libxml2's size limits on (elements known by their namespace, whatever the prefix), and
// JSON Feed (json_feed.h).
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "news/feed.h"

namespace zaq {

// `httpCharset` is the charset of the HTTP Content-Type (quotes allowed), empty when
// there was none; it counts only where the document itself names no encoding (no BOM, no
// encoding in its declaration), and a name libxml2 cannot convert counts as none. A
// document that nothing names an encoding for and that is not UTF-8 is read as
// Windows-1252; so is the range 0x80..0x9F of one that says ISO-8859-1. Titles are one
// line; summaries are paragraphs separated by '\n'; an item's fields are empty when the
// feed lacks them (an RSS item may have no title). Blank lines and a byte-order mark
// before the document are passed over; HTML's named entities are read as HTML's; UTF-8
// labelled ISO-8859-1 or Windows-1252 is read as UTF-8; a feed inside an XHTML page is read
// where it stands. A document past the limits of markup_limits.h fails, and so does one
// still being read at `deadline`.
ParsedFeed parseFeed(
    std::string_view document, std::string_view httpCharset,
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

// A feed's text as plain UTF-8 paragraphs separated by '\n', HTML turned into text.
std::string plainText(const FeedText& text);

// What a bulletin shows under an item's title: its summary, else its full text.
std::string summaryText(const FeedItem& item);

}  // namespace zaq
