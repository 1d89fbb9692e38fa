// The JSON Feed reader fed any bytes, with the rules of every parsed feed
// (fuzz::requireSoundFeed).
#include "news/json_feed.h"

#include <string>

#include "support/fuzz_support.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string document(reinterpret_cast<const char*>(data), size);
  ParsedFeed parsed = parseJsonFeed(document);
  fuzz::requireSoundFeed(parsed);
  return 0;
}
