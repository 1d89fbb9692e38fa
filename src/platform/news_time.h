// A moment as the bulletins and the news view write it: "Thu 24 Dec 2026 15:05", in
// the system's time zone, with English names of our own so that it reads the same
// whatever the locale.
#pragma once

#include <cstdint>
#include <string>

namespace zaq {

// `seconds` since the epoch; empty when the moment has no local time.
std::string newsTimeText(std::int64_t seconds);

}  // namespace zaq
