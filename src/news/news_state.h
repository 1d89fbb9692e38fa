// The state directory (.zaqnews/ in the door directory unless --state-dir names
// another): for each feed, known by its address, the last good copy of its document and
// a small text file of what the next run needs (the validators for a conditional
// request, when it was last asked, how long the server asked to be left alone). It also
// holds the lock that keeps two runs from working at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zaq {

inline constexpr const char defaultStateDirectory[] = ".zaqnews";

struct FeedState {
  std::string etag;            // of the last good copy
  std::string lastModified;    // of the last good copy, as the server wrote it
  std::string charset;         // the HTTP charset the last good copy came with
  std::int64_t asked = 0;      // when the feed was last asked (seconds since the epoch)
  std::int64_t notBefore = 0;  // no request before this time (Retry-After)
  std::int64_t goodAt = 0;     // when the last good copy came; 0: there is none
  std::uint64_t copyHash = 0;  // of the last good copy's bytes
  std::string movedTo;         // the new address of a permanent redirect, once reported
  bool operator==(const FeedState&) const = default;
};

// The state of the feed at `address`; an empty one when none is kept or its file is
// unreadable.
FeedState loadFeedState(const std::string& stateDirectory, const std::string& address);
// Empty, or what failed (see replaceFile). Both saves are for the holder of the run lock.
std::string saveFeedState(const std::string& stateDirectory, const std::string& address,
                          const FeedState& state);

std::optional<std::string> loadGoodCopy(const std::string& stateDirectory,
                                        const std::string& address);
std::string saveGoodCopy(const std::string& stateDirectory, const std::string& address,
                         const std::string& bytes);

// A hash of a document, to tell a new copy from the one kept.
std::uint64_t documentHash(std::string_view bytes);

// Creates the state directory when missing. Empty, or what failed.
std::string makeStateDirectory(const std::string& stateDirectory);

// The run lock: a descriptor to keep open for the run, -1 when another run holds the
// lock, -2 when the lock file cannot be opened (error says why).
int takeRunLock(const std::string& stateDirectory, std::string& error);

}  // namespace zaq
