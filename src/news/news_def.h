// NEWS.DEF in the door directory: which feeds fill which bulletins. A line holds a
// bulletin's file name (one of the menu's nineteen, any letter case), blanks, a feed's
// address and optional settings items=N, days=N and every=MINUTES; blank lines and lines
// beginning with '#' are skipped; a line longer than the door's longest line, or one
// that holds a NUL, is wrong whatever it holds. Every wrong line is a problem with its line number,
// what is wrong and how to mend it, and a NEWS.DEF with any problem is not used at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "news/feed_address.h"

namespace zaq {

inline constexpr const char newsDefName[] = "NEWS.DEF";

struct FeedSource {
  std::string bulletin;  // the menu's spelling: "HEADLINE.ZAQ"
  std::string address;   // as written
  FeedAddress where;
  int maxItems = 30;         // items=: the feed's newest items taken
  int maxDays = 14;          // days=: how old an item may be; 0 takes any age
  int intervalMinutes = 15;  // every=: the least time between two requests of the feed
  int line = 0;
};

struct NewsDefProblem {
  int line = 0;  // 0: the file as a whole
  std::string what;
  std::string fix;
};

struct NewsDef {
  std::vector<FeedSource> feeds;  // in the file's order
  std::vector<NewsDefProblem> problems;
};

// Reads the text of a NEWS.DEF (lines ended by LF or CR LF).
NewsDef parseNewsDef(std::string_view text);

}  // namespace zaq
