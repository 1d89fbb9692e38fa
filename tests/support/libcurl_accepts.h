// libcurl's own address parser asked directly, for the tests and the fuzz target that
// hold zaqnews's plain web addresses against it (both are linked with libcurl).
#pragma once

#include <curl/curl.h>

#include <string>

namespace zaq {

// Whether libcurl's parser accepts the address and finds a host in it.
inline bool libcurlAccepts(const std::string& address) {
  CURLU* url = curl_url();
  char* host = nullptr;
  bool accepted = curl_url_set(url, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
                  curl_url_get(url, CURLUPART_HOST, &host, 0) == CURLUE_OK && host && *host;
  curl_free(host);
  curl_url_cleanup(url);
  return accepted;
}

}  // namespace zaq
