// What the fuzz targets share: a scratch directory of the process's own for the files
// the readers open, the outcomes the door raises on purpose (which are not faults),
// and the check that stops the run when a rule of the door's records is broken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "news/feed.h"
#include "support/fakes.h"

namespace zaq::fuzz {

// One input's door on the tests' in-memory clock, console and line: fresh records and
// this platform installed for its lifetime, both undone when it ends.
struct InMemoryDoor {
  InMemoryDoor();
  ~InMemoryDoor();
  InMemoryDoor(const InMemoryDoor&) = delete;
  InMemoryDoor& operator=(const InMemoryDoor&) = delete;

  test::FakeClock clock;
  test::FakeConsole console{clock};
  test::FakeLine line{clock};
};

// The path of `name` in the scratch directory, which is made on first use and
// removed when the process exits normally.
std::string scratchPath(const std::string& name);

// Writes the input as the file `name` in the scratch directory; its path.
std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);

// Runs one step of the door. True when it returned; false when it failed, ended the
// door or went back to the menu: a DoorFailure, DoorEnded or ReturnToMenu is a normal
// outcome for a hostile input. Anything else thrown goes on, and libFuzzer reports it.
bool runsThrough(const std::function<void()>& step);

// Aborts with the rule when it does not hold, so libFuzzer keeps the input as a crash.
void require(bool holds, const char* rule);

// Whether the text holds a byte below 32 (line feeds allowed when `lineFeeds`) or 127.
bool hasControlByte(const std::string& text, bool lineFeeds);

// The rules of a feed's parse: a failure names its cause on one line (a message shows
// its control characters as '?') and leaves no feed; a feed read has one-line titles, no
// item with nothing to show, and no control character in what a bulletin shows of an item.
void requireSoundFeed(const ParsedFeed& parsed);

}  // namespace zaq::fuzz
