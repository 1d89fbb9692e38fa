// libcurl, loaded at the first web address that needs it rather than at every start:
// with it come its TLS stack and some forty more libraries (Kerberos, LDAP, SSH, IDN,
// HTTP/2), mapped, relocated and set up before main, which a run of file: feeds alone,
// or of none due, never needs. One table of the functions zaqnews calls, each typed from
// libcurl's own header, filled from the library by its soname (the one the build found).
#pragma once

#include <curl/curl.h>

#include <string>

namespace zaq {

// Each of libcurl's functions zaqnews calls: the table's member and libcurl's name.
#define ZAQ_CURL_FUNCTIONS(X)                    \
  X(globalInit, curl_global_init)                \
  X(globalCleanup, curl_global_cleanup)          \
  X(easyInit, curl_easy_init)                    \
  X(easySetopt, curl_easy_setopt)                \
  X(easyGetinfo, curl_easy_getinfo)              \
  X(easyStrerror, curl_easy_strerror)            \
  X(easyCleanup, curl_easy_cleanup)              \
  X(multiInit, curl_multi_init)                  \
  X(multiSetopt, curl_multi_setopt)              \
  X(multiAddHandle, curl_multi_add_handle)       \
  X(multiPerform, curl_multi_perform)            \
  X(multiInfoRead, curl_multi_info_read)         \
  X(multiPoll, curl_multi_poll)                  \
  X(multiRemoveHandle, curl_multi_remove_handle) \
  X(multiCleanup, curl_multi_cleanup)            \
  X(slistAppend, curl_slist_append)              \
  X(slistFreeAll, curl_slist_free_all)           \
  X(url, curl_url)                               \
  X(urlSet, curl_url_set)                        \
  X(urlGet, curl_url_get)                        \
  X(urlStrerror, curl_url_strerror)              \
  X(urlCleanup, curl_url_cleanup)                \
  X(freeMemory, curl_free)                       \
  X(getdate, curl_getdate)

struct CurlLibrary {
// A name and a declarator, where parentheses cannot go.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define ZAQ_CURL_MEMBER(member, name) decltype(&name) member = nullptr;
  ZAQ_CURL_FUNCTIONS(ZAQ_CURL_MEMBER)
#undef ZAQ_CURL_MEMBER
};

// libcurl's functions, the library loaded at the first call; nullptr when it cannot be
// loaded, and `error` then says why and what to install. Loaded once: a failure is
// kept for the run.
const CurlLibrary* curlLibrary(std::string& error);

// The table when libcurl has been loaded, nullptr when this run never needed it.
const CurlLibrary* loadedCurlLibrary();

// A libcurl address handle, freed with the table's curl_url_cleanup.
struct CurlUrlFree {
  const CurlLibrary* curl;
  void operator()(CURLU* url) const { curl->urlCleanup(url); }
};

}  // namespace zaq
