// Scratch directory, expected outcomes and rule checks for the fuzz targets.
#include "support/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "call/call_state.h"
#include "core/failure.h"
#include "news/feed_parser.h"
#include "platform/platform.h"

namespace zaq::fuzz {

namespace {

struct ScratchDirectory {
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zaqfuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "a scratch directory can be made");
    path = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace

InMemoryDoor::InMemoryDoor() {
  resetCallState();
  platform = Platform{&console, &line, &clock};
}

InMemoryDoor::~InMemoryDoor() {
  platform = Platform{};
  resetCallState();
}

std::string scratchPath(const std::string& name) {
  static ScratchDirectory directory;
  return (directory.path / name).string();
}

std::string writeScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size) {
  std::string path = scratchPath(name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  require(out.good(), "the input can be written to the scratch directory");
  return path;
}

bool runsThrough(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const DoorFailure&) {
  } catch (const DoorEnded&) {
  } catch (const ReturnToMenu&) {
  }
  return false;
}

void require(bool holds, const char* rule) {
  if (holds) return;
  std::fprintf(stderr, "broken rule: %s\n", rule);
  std::abort();
}

bool hasControlByte(const std::string& text, bool lineFeeds) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    if ((byte < 32 && !(lineFeeds && c == '\n')) || byte == 127) return true;
  }
  return false;
}

void requireSoundFeed(const ParsedFeed& parsed) {
  if (!parsed.ok) {
    require(!parsed.error.empty(), "a failure names its cause");
    require(parsed.error.find('\n') == std::string::npos, "the cause is one line");
    require(parsed.feed.title.empty() && parsed.feed.items.empty(), "a failure leaves no feed");
    return;
  }
  require(!hasControlByte(parsed.feed.title, false), "the feed's title is one clean line");
  for (const FeedItem& item : parsed.feed.items) {
    require(!hasControlByte(item.title, false), "an item's title is one clean line");
    require(!item.title.empty() || !item.summary.text.empty() || !item.content.text.empty(),
            "no item with nothing to show");
    require(!hasControlByte(summaryText(item), true), "a summary holds no control character");
  }
}

}  // namespace zaq::fuzz
