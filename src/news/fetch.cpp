// One easy handle per feed, all on one multi handle, run until the last is done. Each
// handle asks for gzip and deflate, HTTP/2 over TLS where the server offers it,
// verifies the server against the system's certificates, follows at most five
// redirects and only to http: or https:, and stops a body at the size limit as it is
// being decompressed, so that a compression bomb costs no more than the limit.
#include "news/fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <list>
#include <map>
#include <memory>

#include "files/whole_file.h"
#include "news/curl_library.h"
#include "news/feed_address.h"
#include "text/ascii_case.h"
#include "text/blanks.h"

namespace zaq {

namespace {

// The steady clock keeps the figure right when the system's wall clock is changed during a
// transfer.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Only whole multiples of 1 MiB are shortened, so an error message gives the exact limit: 8388608
// becomes "8 MiB", 1000000 becomes "1000000 bytes".
std::string sizeText(std::size_t bytes) {
  return bytes % (1024 * 1024) == 0 ? std::to_string(bytes / (1024 * 1024)) + " MiB"
                                    : std::to_string(bytes) + " bytes";
}

// The charset parameter of a Content-Type: "text/xml; charset=ISO-8859-1" -> "ISO-8859-1".
std::string charsetOf(std::string_view contentType) {
  // The search runs on a lower-case copy, but the value is cut from the original at the same
  // offset and so keeps its own case. This relies on the lowering leaving the length unchanged.
  std::string lower = lowerAscii(contentType);
  std::size_t at = lower.find("charset=");
  if (at == std::string::npos) return "";
  std::string_view rest = contentType.substr(at + 8);
  std::string value = withoutWhiteSpaceAround(rest.substr(0, rest.find(';')));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
    value = value.substr(1, value.size() - 2);
  return value;
}

// One answer's status and Location, of the redirects that led to the last answer.
struct Answer {
  long status = 0;
  std::string location;
};

struct Transfer {
  FetchResult result;
  std::vector<Answer> answers;
  std::string address;
  std::string reason;  // the status line's reason phrase (HTTP/1 only)
  std::string retryAfterText;
  std::string contentType;
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  bool done = false;
  // Starts zeroed, so that finish can tell by the first byte whether libcurl wrote a message.
  char errorText[CURL_ERROR_SIZE] = {};
  // Owned here: libcurl uses the list without copying it, so it is freed only after the easy
  // handle is gone.
  curl_slist* headers = nullptr;
  CURL* easy = nullptr;
  std::chrono::steady_clock::time_point start;
};

size_t takeBody(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  // Checked before appending, so the body never grows past maxBytes. With a limit of 8388608 and
  // 8380000 bytes held, a chunk of 16384 would make 8396384: it is dropped whole and the flag
  // tells finish why the write failed.
  if (transfer.result.body.size() + bytes > transfer.maxBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer with CURLE_WRITE_ERROR
  }
  transfer.result.body.append(data, bytes);
  return bytes;
}

// Called for every header line of every answer, redirects included: a status line
// starts the headers of a new answer, and only the last answer's count.
size_t takeHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.substr(0, 5) == "HTTP/") {
    transfer.result.etag.clear();
    transfer.result.lastModified.clear();
    transfer.retryAfterText.clear();
    transfer.contentType.clear();
    transfer.reason.clear();
    std::size_t first = line.find(' ');
    std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second != std::string_view::npos)
      transfer.reason = withoutWhiteSpaceAround(line.substr(second + 1));
    Answer& answer = transfer.answers.emplace_back();
    if (first != std::string_view::npos)
      answer.status = std::strtol(std::string(line.substr(first + 1, 3)).c_str(), nullptr, 10);
    return bytes;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return bytes;
  std::string name = lowerAscii(withoutWhiteSpaceAround(line.substr(0, colon)));
  std::string value = withoutWhiteSpaceAround(line.substr(colon + 1));
  if (name == "etag")
    transfer.result.etag = value;
  else if (name == "last-modified")
    transfer.result.lastModified = value;
  else if (name == "retry-after")
    transfer.retryAfterText = value;
  else if (name == "content-type")
    transfer.contentType = value;
  else if (name == "location" && !transfer.answers.empty())
    transfer.answers.back().location = value;
  return bytes;
}

// A Retry-After of seconds or of an HTTP date, as a time no further than
// longestWaitSeconds ahead.
std::optional<std::int64_t> retryAfterTime(const CurlLibrary& curl, const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::int64_t now = std::time(nullptr);
  std::int64_t at = 0;
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    at = now + (text.size() > 6 ? longestWaitSeconds : std::stoll(text));
  } else {
    std::time_t date = curl.getdate(text.c_str(), nullptr);
    if (date < 0) return std::nullopt;
    at = date;
  }
  if (at <= now) return std::nullopt;
  return std::min(at, now + longestWaitSeconds);
}

void setUp(const CurlLibrary& curl, Transfer& transfer, const FetchRequest& request,
           const FetchLimits& limits, const std::string& agent) {
  CURL* easy = transfer.easy;
  transfer.maxBytes = limits.maxBytes;
  transfer.address = request.address;
  curl.easySetopt(easy, CURLOPT_URL, request.address.c_str());
  curl.easySetopt(easy, CURLOPT_PRIVATE, &transfer);
  curl.easySetopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
  curl.easySetopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl.easySetopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl.easySetopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl.easySetopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl.easySetopt(easy, CURLOPT_MAXREDIRS, limits.maxRedirects);
  curl.easySetopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  curl.easySetopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
  curl.easySetopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl.easySetopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  curl.easySetopt(easy, CURLOPT_USERAGENT, agent.c_str());
  curl.easySetopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.connectMs);
  curl.easySetopt(easy, CURLOPT_TIMEOUT_MS, limits.feedMs);
  curl.easySetopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl.easySetopt(easy, CURLOPT_WRITEFUNCTION, takeBody);
  curl.easySetopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl.easySetopt(easy, CURLOPT_HEADERFUNCTION, takeHeader);
  curl.easySetopt(easy, CURLOPT_HEADERDATA, &transfer);
  if (!request.etag.empty())
    transfer.headers =
        curl.slistAppend(transfer.headers, ("If-None-Match: " + request.etag).c_str());
  if (!request.lastModified.empty())
    transfer.headers =
        curl.slistAppend(transfer.headers, ("If-Modified-Since: " + request.lastModified).c_str());
  curl.easySetopt(easy, CURLOPT_HTTPHEADER, transfer.headers);
  transfer.start = std::chrono::steady_clock::now();
}

// Where the permanent redirects at the start of the answers lead; empty when the first
// answer was none. A temporary redirect after them ends the chain: its address may
// change again.
std::string permanentlyMovedTo(const CurlLibrary& curl, const Transfer& transfer) {
  std::unique_ptr<CURLU, CurlUrlFree> url(curl.url(), CurlUrlFree{&curl});
  if (!url || curl.urlSet(url.get(), CURLUPART_URL, transfer.address.c_str(), 0) != CURLUE_OK)
    return {};
  bool moved = false;
  for (const Answer& answer : transfer.answers) {
    if ((answer.status != 301 && answer.status != 308) || answer.location.empty()) break;
    // A relative Location is taken against the address it answered.
    if (curl.urlSet(url.get(), CURLUPART_URL, answer.location.c_str(), 0) != CURLUE_OK) break;
    moved = true;
  }
  char* text = nullptr;
  if (!moved || curl.urlGet(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return {};
  std::string address = text;
  curl.freeMemory(text);
  return address;
}

// Failures of the host rather than of the feed: every feed of that host meets them.
bool isHostFailure(const CurlLibrary& curl, CURL* easy, CURLcode code) {
  curl_off_t connected = 0;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return true;
    case CURLE_OPERATION_TIMEDOUT:
      return curl.easyGetinfo(easy, CURLINFO_CONNECT_TIME_T, &connected) == CURLE_OK &&
             connected == 0;
    default:
      return false;
  }
}

void finish(const CurlLibrary& curl, Transfer& transfer, CURLcode code, const FetchLimits& limits) {
  FetchResult& result = transfer.result;
  result.seconds = secondsSince(transfer.start);
  curl.easyGetinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &result.status);
  result.charset = charsetOf(transfer.contentType);
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
    result.error = "larger than " + sizeText(limits.maxBytes) + " (after decompression)";
  } else if (code != CURLE_OK) {
    result.error = transfer.errorText[0] ? transfer.errorText : curl.easyStrerror(code);
    result.hostFailed = isHostFailure(curl, transfer.easy, code);
    // A redirect to another kind of address ends here, with the address it led to as
    // the effective one.
    char* reached = nullptr;
    if (code == CURLE_UNSUPPORTED_PROTOCOL &&
        curl.easyGetinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &reached) == CURLE_OK && reached &&
        transfer.address != reached)
      result.error =
          "redirected to " + shownAddress(reached) + ", which is not an http: or https: address";
    else if (code == CURLE_TOO_MANY_REDIRECTS)
      result.error = "more than " + std::to_string(limits.maxRedirects) + " redirects";
  } else if (result.status == 304) {
    result.outcome = FetchResult::Outcome::NotModified;
  } else if (result.status >= 200 && result.status < 300 && result.status != 204) {
    result.outcome = FetchResult::Outcome::Fetched;
  } else {
    result.error = "HTTP " + std::to_string(result.status) +
                   (transfer.reason.empty() ? "" : " " + transfer.reason);
    if (result.status == 429 || result.status == 503)
      result.retryAfter = retryAfterTime(curl, transfer.retryAfterText);
  }
  if (result.outcome != FetchResult::Outcome::Failed)
    result.movedTo = permanentlyMovedTo(curl, transfer);
  if (result.outcome != FetchResult::Outcome::Fetched) std::string().swap(result.body);
}

// The host of an address as libcurl counts connections: its name and its port.
std::string hostOf(const CurlLibrary& curl, const std::string& address) {
  std::unique_ptr<CURLU, CurlUrlFree> url(curl.url(), CurlUrlFree{&curl});
  if (!url || curl.urlSet(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
    return address;
  std::string host;
  for (CURLUPart part : {CURLUPART_HOST, CURLUPART_PORT}) {
    char* text = nullptr;
    if (curl.urlGet(url.get(), part, &text, CURLU_DEFAULT_PORT) == CURLUE_OK) host += text;
    host += ':';
    curl.freeMemory(text);
  }
  return host;
}

// The transfers in their order, each started when its host has fewer than
// maxConnectionsPerHost under way and fewer than maxConnections are under way in all.
class ConnectionQueue {
 public:
  ConnectionQueue(const CurlLibrary& curl, const std::vector<FetchRequest>& requests) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      hosts_.push_back(hostOf(curl, requests[i].address));
      waiting_.push_back(i);
    }
  }
  // Whether every transfer has finished: none waits and none is under way.
  bool allFinished() const { return waiting_.empty() && underWay_ == 0; }
  // The next transfer that may start now, taken off the queue.
  std::optional<std::size_t> next() {
    if (underWay_ >= maxConnections) return std::nullopt;
    for (auto at = waiting_.begin(); at != waiting_.end(); ++at) {
      int& busy = busyOf_[hosts_[*at]];
      if (busy >= maxConnectionsPerHost) continue;
      ++busy;
      ++underWay_;
      std::size_t index = *at;
      waiting_.erase(at);
      return index;
    }
    return std::nullopt;
  }
  void finished(std::size_t index) {
    --busyOf_[hosts_[index]];
    --underWay_;
  }

 private:
  std::vector<std::string> hosts_;
  std::list<std::size_t> waiting_;
  std::map<std::string, int> busyOf_;
  int underWay_ = 0;
};

}  // namespace

std::string userAgent() { return "zaqnews/" ZAQ_VERSION; }

void fetchAll(const std::vector<FetchRequest>& requests, const FetchLimits& limits,
              const std::function<void(std::size_t, FetchResult&)>& onDone) {
  if (requests.empty()) return;
  std::string unavailable;
  const CurlLibrary* loaded = curlLibrary(unavailable);
  if (!loaded) {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      FetchResult result;
      result.error = unavailable;
      onDone(i, result);
    }
    return;
  }
  const CurlLibrary& curl = *loaded;
  // libcurl is loaded and set up once a run has something to fetch: a run of file: feeds
  // only, or of none due, loads no TLS library. (Its result was never looked at: a
  // failure shows in the transfers.) zaqnews is single-threaded, as this needs.
  [[maybe_unused]] static const CURLcode curlSetUp = curl.globalInit(CURL_GLOBAL_DEFAULT);
  std::vector<Transfer> transfers(requests.size());
  std::unique_ptr<CURLM, decltype(curl.multiCleanup)> multi(curl.multiInit(), curl.multiCleanup);
  curl.multiSetopt(multi.get(), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  // Polite to each server and within the descriptors a cron job has. libcurl's own caps
  // hold for redirects to other hosts too; the queue below keeps a transfer out of the
  // multi handle until its host has room, since libcurl counts a transfer's time from
  // when it was added, waiting included.
  curl.multiSetopt(multi.get(), CURLMOPT_MAX_HOST_CONNECTIONS, long{maxConnectionsPerHost});
  curl.multiSetopt(multi.get(), CURLMOPT_MAX_TOTAL_CONNECTIONS, long{maxConnections});
  std::string agent = userAgent();
  ConnectionQueue queue(curl, requests);
  auto startWaiting = [&] {
    while (std::optional<std::size_t> next = queue.next()) {
      Transfer& transfer = transfers[*next];
      transfer.easy = curl.easyInit();
      if (!transfer.easy) {
        transfer.result.error = "out of memory";
        transfer.done = true;
        queue.finished(*next);
        onDone(*next, transfer.result);
        continue;
      }
      setUp(curl, transfer, requests[*next], limits, agent);
      curl.multiAddHandle(multi.get(), transfer.easy);
    }
  };
  startWaiting();
  // Until every transfer has finished, not until libcurl runs none: the transfers that
  // startWaiting adds after the last ones finished are not running yet.
  int running = 0;
  while (!queue.allFinished()) {
    if (curl.multiPerform(multi.get(), &running) != CURLM_OK) break;
    int left = 0;
    while (CURLMsg* message = curl.multiInfoRead(multi.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* transfer = nullptr;
      curl.easyGetinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
      finish(curl, *transfer, message->data.result, limits);
      transfer->done = true;
      auto index = static_cast<std::size_t>(transfer - transfers.data());
      queue.finished(index);
      onDone(index, transfer->result);
    }
    startWaiting();
    if (running > 0) curl.multiPoll(multi.get(), nullptr, 0, 1000, nullptr);
  }
  for (std::size_t i = 0; i < transfers.size(); ++i) {
    Transfer& transfer = transfers[i];
    if (!transfer.done) {
      transfer.result.error = "not finished: libcurl's transfers broke off";
      onDone(i, transfer.result);
    }
    if (transfer.easy) {
      curl.multiRemoveHandle(multi.get(), transfer.easy);
      curl.easyCleanup(transfer.easy);
    }
    curl.slistFreeAll(transfer.headers);
  }
}

// Gives a local file the same kind of result as a web feed; the status stays 0 and the charset
// empty, as there is no HTTP answer to take them from.
FetchResult readFeedFile(const std::string& path, const FetchLimits& limits) {
  FetchResult result;
  auto start = std::chrono::steady_clock::now();
  WholeFile file = readWholeFile(path, limits.maxBytes, true);
  if (file.tooLarge)
    result.error = "larger than " + sizeText(limits.maxBytes);
  else if (!file.error.empty())
    result.error = std::move(file.error);
  else
    result.outcome = FetchResult::Outcome::Fetched;
  result.body = std::move(file.bytes);
  result.seconds = secondsSince(start);
  return result;
}

}  // namespace zaq
