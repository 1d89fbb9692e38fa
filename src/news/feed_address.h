// A feed's address as NEWS.DEF writes it: an http: or https: address that libcurl
// fetches, or a file: address of an absolute local path, for a feed another program
// writes. Anything else is refused with the reason.
#pragma once

#include <string>
#include <string_view>

namespace zaq {

struct FeedAddress {
  enum class Kind { Invalid, Web, File };
  Kind kind = Kind::Invalid;
  std::string path;   // File: the absolute path, percent escapes decoded
  std::string error;  // Invalid: what is wrong, to follow the address in a message
};

FeedAddress parseFeedAddress(std::string_view address);

// Whether an http: or https: address is of the plain form that libcurl's address parser
// always accepts, told without it: user info of URL characters, a host of letters,
// digits, '.', '-' and '_', a port of at most 65535, then any bytes but controls,
// spaces and DEL. parseFeedAddress asks libcurl about every other web address.
bool isPlainWebAddress(std::string_view address);

// The address as messages, the call log and the state directory write it: a password
// given in it ("https://user:secret@host/") shown as "user:***".
std::string shownAddress(std::string_view address);

// The host an http: or https: address names ("news.example.org", "[::1]:8080" with its
// port when it gives one); empty for any other.
std::string hostOf(std::string_view address);

}  // namespace zaq
