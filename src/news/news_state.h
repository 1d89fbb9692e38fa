// The state directory (.zaqnews/ in the door directory unless --state-dir names
// another): for each feed, known by its address, the last good copy of its document and
// a small text file of what the next run needs (the validators for a conditional
// request, when it was last asked, how long the server asked to be left alone). It also
// holds the lock that keeps two runs from working at once.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/owned_fd.h"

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
  std::map<std::uint64_t, std::int64_t> firstSeen;  // items dated ahead: when first seen
  bool operator==(const FeedState&) const = default;
};

// The state of the feed at `address`; an empty one when none is kept or its file is
// unreadable.
FeedState loadFeedState(const std::string& stateDirectory, const std::string& address);
// A state as it may be trusted at `now`: no wait beyond longestWaitSeconds, and no
// request in the future, whatever the file said.
void capLoadedWaits(FeedState& state, std::int64_t now);
// Empty, or what failed (see replaceFile). Both saves are for the holder of the run lock.
std::string saveFeedState(const std::string& stateDirectory, const std::string& address,
                          const FeedState& state);

// Which file the feed's last good copy is ("INODE.NANOSECONDS.SIZE"), empty when none is
// kept (or it is not a regular file); and the state without a copy: no good copy, and so
// no validators, since a 304 would then leave nothing to build from.
std::string goodCopyIdentity(const std::string& stateDirectory, const std::string& address);
void forgetGoodCopy(FeedState& state);
// Removes the kept copy, for one that may not be read again.
void dropGoodCopy(const std::string& stateDirectory, const std::string& address);

std::optional<std::string> loadGoodCopy(const std::string& stateDirectory,
                                        const std::string& address);
std::string saveGoodCopy(const std::string& stateDirectory, const std::string& address,
                         const std::string& bytes);

// A hash of a document, to tell a new copy from the one kept.
std::uint64_t documentHash(std::string_view bytes);

// Removes what a run ended in the middle of a write left in the state directory: the
// temporary files of its kept copies, states and bulletin records. For the holder of
// the run lock.
void removeStateTemporaries(const std::string& stateDirectory);

// Creates the state directory when missing (mode 0755 less the umask). Empty, or what
// failed.
std::string makeStateDirectory(const std::string& stateDirectory);

// Whoever may write in the state directory steers the runs (its lock stops them, its
// waits hold feeds back): it must belong to the user running zaqnews and be writable by
// no one else. Empty when it is so; else what is wrong, and in `fix` how to mend it.
std::string stateDirectoryProblem(const std::string& stateDirectory, std::string& fix);

// The run lock: a descriptor to keep open for the run; none (-1) when another run holds
// the lock, or when the lock file cannot be opened or locked (then error says why).
OwnedFd takeRunLock(const std::string& stateDirectory, std::string& error);

}  // namespace zaq
