// door_pictures SAMPLES OUT: the pictures of the README. Runs one remote call of the
// door in a scratch door directory made from the samples (their DOOR.SYS, a DOOR.DEF
// naming COM1), on a line that takes every byte and a snooping screen model, with a
// clock fixed at 2026-12-23 14:05:09. The screen model then shows what the caller's
// terminal shows; its 24 rows (row 25 is the sysop's status line) are written at the
// title's prompt, the menu's and the first bulletin page's, as OUT/title.svg,
// OUT/menu.svg and OUT/bulletin.svg; and the news view of NEWS.ZAQ, from the news
// store zaqnews writes of its sample feed, as OUT/news.svg (times in UTC).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "call/call.h"
#include "console/model_console.h"
#include "core/failure.h"
#include "files/news_store.h"
#include "news/feed_parser.h"
#include "news/stored_items.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "setup/line_choice.h"
#include "text/code_page_437.h"
#include "text/utf8.h"

namespace {

namespace fs = std::filesystem;

class FixedClock : public zaq::Clock {
 public:
  zaq::WallTime now() override { return {2026, 12, 23, 14, 5, 9}; }
  double monotonicSeconds() override { return 1000; }
  int millisecondsToNextSecond() override { return 1000; }
  void pause(const std::vector<int>&, int) override {}
};

// A caller who takes every byte, never types and never hangs up.
class SinkLine : public zaq::RemoteLink {
 public:
  void open(const std::string&) override { open_ = true; }
  bool isOpen() const override { return open_; }
  void send(std::string_view) override {}
  int bytesWaiting() override { return 0; }
  void receiveFdWoke() override {}
  unsigned char receiveByte() override { return 0; }
  void close() override { open_ = false; }
  std::uint8_t readIoPort(std::uint16_t) override { return zaq::modemStatusCarrier; }
  void writeIoPort(std::uint16_t, std::uint8_t) override {}

 private:
  bool open_ = false;
};

// Answers each prompt in turn; the screen is kept as it stands when a prompt waits
// for its first key.
class PictureConsole : public zaq::ModelConsole {
 public:
  explicit PictureConsole(std::vector<std::string> answers)
      : answers_(answers.begin(), answers.end()) {}
  std::string pollKey() override {
    if (keys_.empty()) {
      if (answers_.empty()) throw std::runtime_error("the call asked more than it was answered");
      screens.push_back(model_);
      keys_ = answers_.front();
      answers_.pop_front();
    }
    std::string key(1, keys_.front());
    keys_.erase(0, 1);
    return key;
  }
  std::vector<zaq::HotKey> takeHotKeyPresses() override { return {}; }
  std::vector<zaq::ScreenModel> screens;

 private:
  std::deque<std::string> answers_;
  std::string keys_;
};

// The PC's sixteen colours as a VGA shows them.
const char* const pcColours[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                   "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                   "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

constexpr int cellWidth = 9, cellHeight = 16;

std::string glyphText(unsigned char glyph) {
  switch (glyph) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return zaq::utf8Of(zaq::codePage437Glyph(glyph));
  }
}

// The block glyphs are drawn as rectangles, so the bars and edges join exactly
// whatever font shows the rest: the part of the cell each covers, in eighths.
struct BlockShape {
  unsigned char glyph;
  int left, top, width, height;
};
constexpr BlockShape blocks[] = {
    {219, 0, 0, 8, 8}, {220, 0, 4, 8, 4}, {221, 0, 0, 4, 8}, {222, 4, 0, 4, 8}, {223, 0, 0, 8, 4},
};

std::string rect(double x, double y, double width, double height, const char* colour) {
  char text[160];
  std::snprintf(text, sizeof text,
                "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\"/>\n", x, y, width,
                height, colour);
  return text;
}

std::string svgOf(const zaq::ScreenModel& screen) {
  const int rows = zaq::ScreenModel::rows - 1, columns = zaq::ScreenModel::columns;
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(columns * cellWidth) +
      "\" height=\"" + std::to_string(rows * cellHeight) +
      "\" font-family=\"DejaVu Sans Mono, Menlo, Consolas, monospace\" font-size=\"14\">\n" +
      rect(0, 0, columns * cellWidth, rows * cellHeight, pcColours[0]);
  for (int row = 1; row <= rows; ++row) {
    const double top = (row - 1) * cellHeight;
    // Backgrounds, one rectangle per run of a colour.
    for (int column = 1; column <= columns;) {
      int end = column;
      const int background = screen.cell(row, column).background & 7;
      while (end < columns && (screen.cell(row, end + 1).background & 7) == background) ++end;
      if (background != 0)
        svg += rect((column - 1) * cellWidth, top, (end - column + 1) * cellWidth, cellHeight,
                    pcColours[background]);
      column = end + 1;
    }
    // Text, one element per run of a foreground; blocks as rectangles.
    for (int column = 1; column <= columns;) {
      const zaq::ScreenCell& cell = screen.cell(row, column);
      const char* foreground = pcColours[cell.foreground & 15];
      bool drawn = false;
      for (const BlockShape& block : blocks) {
        if (block.glyph != cell.glyph) continue;
        svg += rect((column - 1) * cellWidth + block.left * cellWidth / 8.0,
                    top + block.top * cellHeight / 8.0, block.width * cellWidth / 8.0,
                    block.height * cellHeight / 8.0, foreground);
        drawn = true;
      }
      if (drawn || cell.glyph == ' ' || cell.glyph == 0) {
        ++column;
        continue;
      }
      int end = column;
      std::string text = glyphText(cell.glyph);
      while (end < columns) {
        const zaq::ScreenCell& next = screen.cell(row, end + 1);
        bool block = false;
        for (const BlockShape& shape : blocks) block = block || shape.glyph == next.glyph;
        if (block || ((next.foreground & 15) != (cell.foreground & 15) && next.glyph != ' ')) break;
        text += glyphText(next.glyph == 0 ? ' ' : next.glyph);
        ++end;
      }
      while (end > column && screen.cell(row, end).glyph == ' ') {
        --end;
        text.pop_back();
      }
      svg += "<text x=\"" + std::to_string((column - 1) * cellWidth) + "\" y=\"" +
             std::to_string(static_cast<int>(top) + 12) + "\" textLength=\"" +
             std::to_string((end - column + 1) * cellWidth) +
             "\" lengthAdjust=\"spacingAndGlyphs\" fill=\"" + foreground +
             "\" xml:space=\"preserve\">" + text + "</text>\n";
      column = end + 1;
    }
  }
  return svg + "</svg>\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: door_pictures SAMPLES OUT\n");
    return 2;
  }
  const fs::path samples = fs::absolute(argv[1]), out = fs::absolute(argv[2]);
  char pattern[] = "/tmp/zaq-pictures-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path door = pattern;
  // The sample files, not the folder of sample feeds beside them.
  for (const auto& entry : fs::directory_iterator(samples))
    if (entry.is_regular_file()) fs::copy_file(entry.path(), door / entry.path().filename());
  std::ofstream(door / "DOOR.DEF")
      << "Pat\r\nSysop\r\nDOOR.SYS\r\nCOM1\r\nZAQ DEMO BBS\r\n5\r\n30\r\n";
  fs::current_path(door);

  // The store zaqnews would write of NEWS.ZAQ's sample feed, at the clock's moment.
  setenv("TZ", "UTC", 1);
  tzset();
  std::stringstream feedText;
  feedText << std::ifstream(samples / "feeds" / "news.xml").rdbuf();
  zaq::ParsedFeed parsed = zaq::parseFeed(feedText.str(), "");
  const std::int64_t fetched = 1'798'034'709;  // 2026-12-23 14:05:09 UTC
  if (!parsed.ok || !zaq::writeNewsStore(zaq::newsStoreName,
                                         {zaq::storedBulletin("NEWS.ZAQ", "NEWS.ZAQ",
                                                              {{&parsed.feed, 30, 0}}, fetched)})
                         .empty()) {
    std::fprintf(stderr, "door_pictures: the news store of the sample feed cannot be made\n");
    return 1;
  }

  FixedClock clock;
  SinkLine line;
  zaq::platform.line = &line;
  // The title, the menu's choice of 1, the first page's Q, the menu's 2, the news
  // view's Q, the menu's 20.
  PictureConsole console({"C\r", "1\r", "Q\r", "2\r", "Q\r", "20\r"});
  zaq::platform.clock = &clock;
  zaq::platform.console = &console;
  zaq::platform.connectLine = zaq::connectRemoteLink;
  zaq::installCallHooks();
  zaq::startClockDays();
  try {
    zaq::runCall(zaq::CommandLine{});
  } catch (const zaq::DoorEnded&) {
  }
  fs::current_path(out.parent_path());
  fs::remove_all(door);
  if (console.screens.size() != 6) {
    std::fprintf(stderr, "door_pictures: %zu prompts instead of 6\n", console.screens.size());
    return 1;
  }
  fs::create_directories(out);
  const std::pair<const char*, int> pictures[] = {
      {"title.svg", 0}, {"menu.svg", 1}, {"bulletin.svg", 2}, {"news.svg", 4}};
  for (const auto& [name, screen] : pictures)
    std::ofstream(out / name, std::ios::binary)
        << svgOf(console.screens[static_cast<std::size_t>(screen)]);
  return 0;
}
