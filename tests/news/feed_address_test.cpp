// Feed addresses: a plain web address is taken without libcurl, and only when libcurl's
// own parser accepts it too; every other one gets libcurl's verdict and message.
#include "news/feed_address.h"

#include <gtest/gtest.h>

#include <random>

#include "support/libcurl_accepts.h"

namespace zaq {
namespace {

TEST(FeedAddress, PlainAddressesAreTakenAloneAndEveryOtherAsLibcurlJudgesIt) {
  struct Case {
    std::string address;
    bool plain;
    std::string error;  // empty: a web address
  };
  const std::string badPort =
      "is not a well-formed address (Port number was not a decimal number between 0 and 65535)";
  const std::vector<Case> cases = {
      {"https://news.example.org/world/rss.xml", true, ""},
      {"HTTP://127.0.0.1:8080/feed?x=1&y=%20#top", true, ""},
      {"https://a.example", true, ""},
      {"https://a.example:0?q", true, ""},
      {"https://user:pa%24s@feeds.example/private", true, ""},
      {"https://a.example/a|b{c}/caf\xc3\xa9", true, ""},
      {"https://my_host-1.example:65535/", true, ""},
      {"https://@a.example/", true, ""},
      // Accepted by libcurl, but not plain: libcurl is asked.
      {"https://[::1]:8080/feed", false, ""},
      {"https://ex%61mple.org/", false, ""},
      {"https://example.org:/feed", false, ""},
      {"https:///a.example/", false, ""},
      {"https://caf\xc3\xa9.example/", false, ""},
      // Refused, with libcurl's reason.
      {"https://a.example:65536/", false, badPort},
      {"https://a.example:8o/", false, badPort},
      {"https://a.example:123456/", false, badPort},
      {"https://[::g]/", false, "is not a well-formed address (Bad IPv6 address)"},
      {"https://ho^st/", false, "is not a well-formed address (Bad hostname)"},
      {"https://a@b@c/", false, "is not a well-formed address (Bad hostname)"},
      {"https://a.example\\feed", false, "is not a well-formed address (Bad hostname)"},
      {"https://a.example/x y", false, "is not a well-formed address (Bad path)"},
      {"https://a.example/\x7f", false, "is not a well-formed address (Bad path)"},
      {"https:////a.example/", false,
       "is not a well-formed address (Unsupported number of slashes following scheme)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPlainWebAddress(c.address), c.plain) << c.address;
    FeedAddress address = parseFeedAddress(c.address);
    EXPECT_EQ(address.error, c.error) << c.address;
    EXPECT_EQ(address.kind, c.error.empty() ? FeedAddress::Kind::Web : FeedAddress::Kind::Invalid)
        << c.address;
    EXPECT_EQ(libcurlAccepts(c.address), c.error.empty()) << c.address;
  }
  EXPECT_FALSE(isPlainWebAddress("file:///srv/feed.xml"));
  EXPECT_FALSE(isPlainWebAddress("https:/a.example/"));
}

// What the plain form admits is a subset of what libcurl accepts, over many addresses
// made of the bytes that matter to an address's parts (fuzz/feed_address.cpp goes on).
TEST(FeedAddress, EveryPlainAddressIsOneLibcurlAccepts) {
  std::mt19937 random(37);
  const std::string bytes = "aZ09.-_~%:@/?#[]\\ !$&'()*+,;=\"<>^`{|}\x01\x7f\x80\xc3\xa9";
  auto some = [&](const std::string& from, unsigned most) {
    std::string text;
    for (unsigned n = random() % most; n > 0; --n) text += from[random() % from.size()];
    return text;
  };
  int plain = 0;
  for (int i = 0; i < 50000; ++i) {
    std::string address = i % 2 ? "http://" : "HTTPS://";
    if (random() % 2) address += some(bytes + "abc019", 8) + "@";
    address += some("abc019.-_", 6) + (random() % 3 ? "" : some(bytes, 3));
    if (random() % 2) address += ":" + some("0123456789", 7);
    address += some("/?#", 2) + some(bytes + "abc019", 10);
    if (!isPlainWebAddress(address)) continue;
    ++plain;
    ASSERT_TRUE(libcurlAccepts(address)) << address;
  }
  EXPECT_GT(plain, 5000);  // the generator reaches the plain form often
}

}  // namespace
}  // namespace zaq
