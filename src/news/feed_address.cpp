// Web addresses are checked by libcurl's own address parser, so that what NEWS.DEF
// accepts is what the fetch can ask for; but an address of the plain form every feed
// address has (a host name or IPv4 address, a port, any path) is one that parser
// accepts, and is taken here without loading libcurl, so that a run with no feed due
// never loads it. file: addresses are taken apart here, since only "file:/path",
// "file:///path" and "file://localhost/path" name a local file.
#include "news/feed_address.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "news/curl_library.h"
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

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHostByte(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' ||
         c == '_';
}

// RFC 3986's unreserved and sub-delimiting characters, '%' and ':': a user name and
// password as a URL writes them.
bool isUserInfoByte(char c) {
  return isHostByte(c) || c == '~' || c == '%' || c == ':' ||
         std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

FeedAddress webAddress(std::string_view text) {
  FeedAddress address;
  address.kind = FeedAddress::Kind::Web;
  if (isPlainWebAddress(text)) return address;
  std::string unavailable;
  const CurlLibrary* curl = curlLibrary(unavailable);
  if (!curl) return invalid("could not be checked: " + unavailable);
  std::unique_ptr<CURLU, CurlUrlFree> url(curl->url(), CurlUrlFree{curl});
  if (!url) return invalid("could not be checked: out of memory");
  std::string copy(text);
  CURLUcode code = curl->urlSet(url.get(), CURLUPART_URL, copy.c_str(), 0);
  if (code != CURLUE_OK)
    return invalid(std::string("is not a well-formed address (") + curl->urlStrerror(code) + ")");
  char* host = nullptr;
  bool hasHost = curl->urlGet(url.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  curl->freeMemory(host);
  if (!hasHost) return invalid("names no host");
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

bool isPlainWebAddress(std::string_view address) {
  std::size_t colon = address.find(':');
  std::string scheme = lowerAscii(address.substr(0, colon == std::string_view::npos ? 0 : colon));
  if ((scheme != "http" && scheme != "https") || address.substr(colon + 1, 2) != "//") return false;
  // No longer than NEWS.DEF's lines, far under libcurl's limit of an address.
  constexpr std::size_t longest = 65536;
  if (address.size() > longest) return false;
  std::string_view rest = address.substr(colon + 3);
  std::size_t end = std::min(rest.find_first_of("/?#"), rest.size());
  std::string_view authority = rest.substr(0, end), after = rest.substr(end);
  // Every byte after the host is one libcurl takes as it is: none below 33 (a control or
  // a space) and no DEL.
  for (char c : after)
    if (static_cast<unsigned char>(c) <= ' ' || c == '\x7f') return false;
  std::size_t at = authority.find('@');
  if (at != std::string_view::npos) {
    if (!std::all_of(authority.begin(), authority.begin() + static_cast<std::ptrdiff_t>(at),
                     isUserInfoByte))
      return false;
    authority.remove_prefix(at + 1);
  }
  std::size_t portColon = authority.find(':');
  std::string_view host = authority.substr(0, portColon);
  if (host.empty() || !std::all_of(host.begin(), host.end(), isHostByte)) return false;
  if (portColon == std::string_view::npos) return true;
  std::string_view port = authority.substr(portColon + 1);
  return !port.empty() && port.size() <= 5 && std::all_of(port.begin(), port.end(), isDigit) &&
         std::stoi(std::string(port)) <= 65535;
}

std::string hostOf(std::string_view address) {
  std::string unavailable;
  const CurlLibrary* curl = curlLibrary(unavailable);
  if (!curl) return {};
  std::unique_ptr<CURLU, CurlUrlFree> url(curl->url(), CurlUrlFree{curl});
  std::string copy(address);
  if (!url || curl->urlSet(url.get(), CURLUPART_URL, copy.c_str(), 0) != CURLUE_OK) return {};
  std::string host;
  for (auto [part, prefix] : {std::pair{CURLUPART_HOST, ""}, std::pair{CURLUPART_PORT, ":"}}) {
    char* text = nullptr;
    if (curl->urlGet(url.get(), part, &text, 0) == CURLUE_OK && text)
      host += prefix + std::string(text);
    curl->freeMemory(text);
  }
  return host;
}

}  // namespace zaq
