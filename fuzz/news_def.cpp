// The NEWS.DEF reader fed any text: every line is a feed source or a problem, never
// both, and what it keeps is sound (a bulletin of the menu, a checked address, settings
// in their ranges, problems with a line number and a fix).
#include "news/news_def.h"

#include <string_view>

#include "core/menu_entries.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  NewsDef def = parseNewsDef(text);
  fuzz::require(!def.feeds.empty() || !def.problems.empty(), "an empty NEWS.DEF is a problem");
  for (const FeedSource& source : def.feeds) {
    fuzz::require(menuEntryForBulletin(source.bulletin) != nullptr,
                  "a feed fills one of the menu's bulletins");
    fuzz::require(source.where.kind != FeedAddress::Kind::Invalid, "a kept address was checked");
    fuzz::require(source.where.kind != FeedAddress::Kind::File || source.where.path[0] == '/',
                  "a file: feed has an absolute path");
    fuzz::require(source.maxItems >= 1 && source.maxItems <= 30, "items= in its range");
    fuzz::require(source.maxDays >= 0 && source.maxDays <= 3650, "days= in its range");
    fuzz::require(source.intervalMinutes >= 1, "every= in its range");
    fuzz::require(source.line >= 1, "a feed has its line");
    for (const NewsDefProblem& problem : def.problems)
      fuzz::require(problem.line != source.line, "a line is a feed or a problem, not both");
  }
  for (const NewsDefProblem& problem : def.problems) {
    fuzz::require(!problem.what.empty() && !problem.fix.empty(),
                  "a problem says what and how to mend it");
    for (char c : problem.what + problem.fix)
      fuzz::require(static_cast<unsigned char>(c) >= 32 && c != 127,
                    "a message drives no terminal");
  }
  return 0;
}
