// What one document may cost to read, whatever its shape: libxml2 checks an element's
// attributes against each other (time grows with their square) and expands entities
// declared in a DTD inside attribute values beyond its own amplification check, so those
// are refused before libxml2 sees the document, by a scan of its markup that costs one
// pass. The scan reads the document's code units (bytes, or UTF-16 or UCS-4 units), so
// it refuses an encoding in which markup could hide from it (one that shifts with ESC,
// SO or '+', such as ISO-2022 or UTF-7, or EBCDIC).
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zaq {

// More than any real feed has; a summary or full text past the limit is read to there.
inline constexpr std::size_t mostAttributes = 256;
inline constexpr std::size_t longestSummary = 64 * 1024;

// The first longestSummary bytes of UTF-8 text, cut where a character begins.
std::string_view summaryPart(std::string_view text);

// An HTML summary past a limit: the feed it came in fails with this message.
class MarkupLimitExceeded : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Empty when the XML document keeps to the limits, else what it breaks: an element with
// more than mostAttributes attributes, an entity or attribute default declared in its
// DTD, or an encoding the scan cannot read. `encoding` is the name the document is to be
// read in where its first bytes do not say (its declaration's, or the HTTP charset's);
// empty for UTF-8.
std::string xmlMarkupProblem(std::string_view document, const std::string& encoding);

// The same for HTML in UTF-8, whose only limit is the attributes of an element.
std::string htmlMarkupProblem(std::string_view html);

// The encoding an XML declaration names (encoding="..."), empty when it names none.
std::string declaredEncoding(std::string_view document);

}  // namespace zaq
