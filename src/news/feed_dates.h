// The dates that feeds write: RFC 822 and its common variants (RSS pubDate), RFC 3339
// and the ISO 8601 forms of dc:date and Atom.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zaq {

// Seconds since the epoch (UTC), or none for a text that is not a date. RFC 822: an
// optional weekday, day, month name, two- or four-digit year, hh:mm with optional :ss,
// and a zone (+hhmm/-hhmm, GMT, UT, UTC, Z, EST/EDT, CST/CDT, MST/MDT, PST/PDT; none
// counts as UTC). ISO 8601: yyyy-mm-dd, optionally 'T' or a blank and hh:mm[:ss[.frac]],
// and Z or +hh:mm / +hhmm (none counts as UTC).
std::optional<std::int64_t> parseFeedDate(std::string_view text);

}  // namespace zaq
