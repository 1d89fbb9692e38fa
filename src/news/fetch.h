// Fetching feeds: every web feed of a run at once through libcurl's multi interface, so
// that a run takes about as long as its slowest feed; and a file: feed read from the
// local disk, never waiting on a FIFO or a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zaq {

// The longest a server's Retry-After, or a wait kept from it, may hold a feed back: a
// wrong answer or a planted state must not shut a feed off for good.
inline constexpr std::int64_t longestWaitSeconds = 86400;

// Connections open at once: to one host (its name and port), and in all.
inline constexpr int maxConnectionsPerHost = 4, maxConnections = 64;

struct FetchLimits {
  long connectMs = 10000;                  // to connect
  long feedMs = 30000;                     // for a whole feed, redirects included
  std::size_t maxBytes = 8 * 1024 * 1024;  // of a document after decompression
  long maxRedirects = 5;
};

struct FetchRequest {
  std::string address;
  std::string etag;          // sent as If-None-Match when not empty
  std::string lastModified;  // sent as If-Modified-Since when not empty
};

struct FetchResult {
  enum class Outcome { Fetched, NotModified, Failed };
  Outcome outcome = Outcome::Failed;
  long status = 0;  // the HTTP status; 0 when there was no answer (or a file)
  std::string body;
  std::string etag, lastModified, charset;  // of the answer
  std::optional<std::int64_t> retryAfter;   // a 429's or 503's Retry-After, as a time
  std::string error;                        // Failed: the real cause
  bool hostFailed = false;  // Failed: the host gave no answer (no name, no connection, no TLS)
  // A 301 or 308 (a chain of them) led here from the address asked: where they lead
  std::string movedTo;
  double seconds = 0;
};

// The User-Agent of every request: "zaqnews/VERSION".
std::string userAgent();

// Fetches the requests at once; `onDone` is called once for each, as it ends, with its
// index and its result (whose body it may take).
void fetchAll(const std::vector<FetchRequest>& requests, const FetchLimits& limits,
              const std::function<void(std::size_t, FetchResult&)>& onDone);

// Reads a local feed file: a regular file of at most limits.maxBytes.
FetchResult readFeedFile(const std::string& path, const FetchLimits& limits);

}  // namespace zaq
