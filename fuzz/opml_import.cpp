// The OPML reader fed any bytes: a failure names its cause on one line; what it prints
// is a NEWS.DEF that reads without a problem, one line per feed it places.
#include "news/opml_import.h"

#include <string>

#include "news/news_def.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string document(reinterpret_cast<const char*>(data), size);
  OpmlImport import = importOpml(document);
  if (!import.ok) {
    fuzz::require(!import.error.empty(), "a failure names its cause");
    fuzz::require(import.error.find('\n') == std::string::npos, "the cause is one line");
    return 0;
  }
  fuzz::require(import.lines.ends_with("\n"), "whole lines");
  NewsDef def = parseNewsDef(import.lines);
  fuzz::require(def.problems.empty() ||
                    (def.feeds.empty() && def.problems.size() == 1 && def.problems[0].line == 0),
                "the lines printed are a NEWS.DEF without a problem");
  fuzz::require(!fuzz::hasControlByte(import.lines, true), "no control character but line ends");
  std::size_t lines = 0;
  for (char c : import.lines) lines += c == '\n' ? 1 : 0;
  fuzz::require(def.feeds.size() <= lines, "a line per feed");
  return 0;
}
