// dlopen() of the soname the build linked against (ZAQ_CURL_SONAME, read from the
// library CMake found), never of a path from outside; ZAQ_CURL_PACKAGE is the Debian
// package that holds it, named in the message when it is missing.
#include "news/curl_library.h"

#include <dlfcn.h>

namespace zaq {

namespace {

struct Loaded {
  CurlLibrary library;
  std::string error;  // empty when every function was found
};

// The function `name` of the library into `function`; false when it lacks it.
template <typename Function>
bool take(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

std::string installAdvice() {
  std::string package = ZAQ_CURL_PACKAGE;
  return package.empty() ? "install libcurl" : "install the package " + package;
}

Loaded load() {
  Loaded loaded;
  // Bound at once, so that a library that lacks a function fails here, not mid-fetch.
  void* handle = dlopen(ZAQ_CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    loaded.error = std::string("libcurl (" ZAQ_CURL_SONAME ") cannot be loaded: ") +
                   (why ? why : "no reason given") + "; " + installAdvice();
    return loaded;
  }
  const char* missing = nullptr;
#define ZAQ_CURL_TAKE(member, name) \
  if (!missing && !take(handle, #name, loaded.library.member)) missing = #name;
  ZAQ_CURL_FUNCTIONS(ZAQ_CURL_TAKE)
#undef ZAQ_CURL_TAKE
  if (missing)
    loaded.error = std::string("libcurl (" ZAQ_CURL_SONAME ") lacks ") + missing +
                   ", which zaqnews calls; " + installAdvice() + " of version " + ZAQ_CURL_OLDEST +
                   " or later";
  return loaded;
}

const Loaded* loadedOnce = nullptr;

}  // namespace

const CurlLibrary* curlLibrary(std::string& error) {
  // Loaded at the first call and kept to the end of the program; zaqnews is
  // single-threaded, as libcurl's set-up needs.
  static const Loaded loaded = load();
  loadedOnce = &loaded;
  error = loaded.error;
  return loaded.error.empty() ? &loaded.library : nullptr;
}

const CurlLibrary* loadedCurlLibrary() {
  return loadedOnce && loadedOnce->error.empty() ? &loadedOnce->library : nullptr;
}

}  // namespace zaq
