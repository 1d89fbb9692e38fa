// The JSON Feed reader fed any bytes: a failure leaves no feed and names its cause on
// one line; a feed read has one-line titles, no item with nothing to show, and no
// control character in what a bulletin shows.
#include "news/json_feed.h"

#include <string>

#include "news/feed_parser.h"
#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string document(reinterpret_cast<const char*>(data), size);
  ParsedFeed parsed = parseJsonFeed(document);
  if (!parsed.ok) {
    fuzz::require(!parsed.error.empty(), "a failure names its cause");
    fuzz::require(!fuzz::hasControlByte(parsed.error, false), "the cause is one clean line");
    fuzz::require(parsed.feed.title.empty() && parsed.feed.items.empty(),
                  "a failure leaves no feed");
    return 0;
  }
  fuzz::require(!fuzz::hasControlByte(parsed.feed.title, false),
                "the feed's title is one clean line");
  for (const FeedItem& item : parsed.feed.items) {
    fuzz::require(!fuzz::hasControlByte(item.title, false), "an item's title is one clean line");
    fuzz::require(!item.title.empty() || !item.summary.text.empty() || !item.content.text.empty(),
                  "no item with nothing to show");
    fuzz::require(!fuzz::hasControlByte(summaryText(item), true),
                  "a summary holds no control character");
  }
  return 0;
}
