// Web addresses are checked by libcurl's own address parser, so that what NEWS.DEF
// accepts is what the fetch can ask for; file: addresses are taken apart here, since
// only "file:/path", "file:///path" and "file://localhost/path" name a local file.
#include "news/feed_address.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "text/ascii_case.h"

namespace zaq {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

FeedAddress invalid(std::string error) {
  FeedAddress address;
  address.error = std::move(error);
  return address;
}

FeedAddress fileAddress(std::string_view rest) {
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    std::string host = lowerAscii(rest.substr(0, slash));
    if (!host.empty() && host != "localhost")
      return invalid("names the host \"" + host +
                     "\": a file: address is read on this machine only");
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (rest.empty() || rest[0] != '/') return invalid("is not an absolute path");
  FeedAddress address;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 &&
        hexValue(rest[i + 2]) >= 0) {
      char decoded = static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2]));
      if (decoded == '\0') return invalid("holds %00, which no path may");
      address.path += decoded;
      i += 2;
    } else if (rest[i] == '?' || rest[i] == '#') {
      return invalid("has a query or fragment, which a file: address cannot have");
    } else {
      address.path += rest[i];
    }
  }
  address.kind = FeedAddress::Kind::File;
  return address;
}

FeedAddress webAddress(std::string_view text) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
  if (!url) return invalid("could not be checked: out of memory");
  std::string copy(text);
  CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0);
  if (code != CURLUE_OK)
    return invalid(std::string("is not a well-formed address (") + curl_url_strerror(code) + ")");
  char* host = nullptr;
  bool hasHost = curl_url_get(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  curl_free(host);
  if (!hasHost) return invalid("names no host");
  FeedAddress address;
  address.kind = FeedAddress::Kind::Web;
  return address;
}

}  // namespace

FeedAddress parseFeedAddress(std::string_view address) {
  std::size_t colon = address.find(':');
  std::string scheme = lowerAscii(address.substr(0, colon == std::string_view::npos ? 0 : colon));
  if (scheme == "file") return fileAddress(address.substr(colon + 1));
  if (scheme == "http" || scheme == "https") {
    if (address.substr(colon + 1, 2) != "//") return invalid("lacks the // after " + scheme + ":");
    return webAddress(address);
  }
  if (scheme.empty())
    return invalid("is not an address: begin it with https://, http:// or file://");
  return invalid("uses " + scheme + ":, but only https:, http: and file: feeds are read");
}

std::string shownAddress(std::string_view address) {
  std::size_t scheme = address.find("://");
  if (scheme == std::string_view::npos) return std::string(address);
  std::size_t start = scheme + 3;
  std::size_t end = std::min(address.find_first_of("/?#", start), address.size());
  std::size_t at = address.substr(0, end).rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(address);
  std::size_t colon = address.substr(0, at).find(':', start);
  if (colon == std::string_view::npos) return std::string(address);
  return std::string(address.substr(0, colon + 1)) + "***" + std::string(address.substr(at));
}

std::string hostOf(std::string_view address) {
  std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
  std::string copy(address);
  if (!url || curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return {};
  std::string host;
  for (auto [part, prefix] : {std::pair{CURLUPART_HOST, ""}, std::pair{CURLUPART_PORT, ":"}}) {
    char* text = nullptr;
    if (curl_url_get(url.get(), part, &text, 0) == CURLUE_OK && text)
      host += prefix + std::string(text);
    curl_free(text);
  }
  return host;
}

}  // namespace zaq
