// The size of the caller's screen in rows and columns, the places a size can come
// from, and the range the door takes as a real screen: a client that reports 1x1 or a
// host whose pseudo-terminal is 0x0 says nothing about the caller's screen.
#pragma once

#include <string>

namespace zaq {

struct ScreenSize {
  int rows = 24;
  int columns = 80;
  bool operator==(const ScreenSize&) const = default;
};

// Where a size comes from, in the order the door asks them; the first sane one is used.
enum class ScreenSource { Option, Telnet, Terminal, Environment, DropFile, Default };

inline constexpr int fewestRows = 20, mostRows = 255;
inline constexpr int fewestColumns = 40, mostColumns = 255;

constexpr bool saneScreenSize(ScreenSize size) {
  return size.rows >= fewestRows && size.rows <= mostRows && size.columns >= fewestColumns &&
         size.columns <= mostColumns;
}

// "--screen", "telnet NAWS", ... as the call log names the source.
std::string screenSourceName(ScreenSource source);

// "40 rows, 100 columns".
std::string screenSizeText(ScreenSize size);

}  // namespace zaq
