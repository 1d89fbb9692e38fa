// A feed address fed any bytes: an address taken as plain, without libcurl, is one that
// libcurl's own parser accepts with a host (this target is linked with libcurl); and
// parseFeedAddress, which asks libcurl about the others, gives a reason exactly when it
// refuses.
#include "news/feed_address.h"

#include <string>

#include "support/fuzz_support.h"
#include "support/libcurl_accepts.h"

using namespace zaq;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An address as NEWS.DEF and OPML give it: no NUL byte in it.
  std::string address(reinterpret_cast<const char*>(data), size);
  address = address.substr(0, address.find('\0'));
  // Mostly web addresses, so that the fuzzer spends its time on their parts.
  if (!address.empty() && address[0] != 'h' && address[0] != 'f') address = "https://" + address;
  if (isPlainWebAddress(address))
    fuzz::require(libcurlAccepts(address), "a plain web address is one libcurl accepts");
  FeedAddress parsed = parseFeedAddress(address);
  fuzz::require(parsed.error.empty() == (parsed.kind != FeedAddress::Kind::Invalid),
                "a refused address has a reason, a kept one none");
  return 0;
}
