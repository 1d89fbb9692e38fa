// The curses front end in a real terminal: this test program runs itself inside tmux
// in a drawing mode (below), and the test reads the screen back with capture-pane and
// checks the glyphs and colours, and that F8, F9 and F10 reach the hot-key presses
// and never come out as keys.
#include "console/curses_console.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "e2e/tmux_session.h"

namespace zaq {
namespace {

constexpr const char* drawingModeVariable = "ZAQ_CURSES_CONSOLE_DRAWING";

// The drawing mode: known glyphs and colours on the model, then every key and hot key
// written to the file named by the variable, one per line, until q is typed.
void drawAndRecordKeys(const char* resultPath) {
  std::FILE* result = std::fopen(resultPath, "w");
  auto console = CursesConsole::start();
  if (!console || !result) std::_Exit(3);
  console->setColours(14, 1);  // yellow (bright brown) on blue
  console->write(
      "\xdb\xde\x01\x03\x7f"
      "AB");
  console->moveCursor(3, 1);
  console->setColours(4 + 16, 7);  // blinking red on white
  console->write("BLINK\x82");
  console->moveCursor(25, 1);
  console->setColours(11, 1);
  console->write("STATUS");
  console->moveCursor(5, 1);
  console->setColours(7, 0);
  console->write("READY");
  console->refresh();
  for (int pass = 0; pass < 300; ++pass) {
    pollfd keyboard{console->keyboardFd(), POLLIN, 0};
    poll(&keyboard, 1, 100);
    for (HotKey key : console->takeHotKeyPresses())
      std::fprintf(result, "hot F%d\n", 8 + static_cast<int>(key));
    for (std::string key = console->pollKey(); !key.empty(); key = console->pollKey()) {
      std::fprintf(result, "key");
      for (char byte : key) std::fprintf(result, " %d", static_cast<unsigned char>(byte));
      std::fprintf(result, "\n");
      std::fflush(result);
      if (key == "q") {
        console.reset();
        std::fclose(result);
        std::_Exit(0);
      }
    }
    std::fflush(result);
  }
  std::_Exit(4);
}

// Runs before the tests when this program was started in the drawing mode.
const bool drawingModeChecked = [] {
  if (const char* resultPath = std::getenv(drawingModeVariable)) drawAndRecordKeys(resultPath);
  return true;
}();

// One cell of a captured screen: its character (UTF-8) and the SGR state it was drawn in.
struct ShownCell {
  std::string glyph;
  int foreground = 39, background = 49;  // SGR colour numbers (39, 49: default)
  bool bold = false, blink = false;
};

// A row of `capture-pane -p -e` output as cells, following its SGR sequences.
std::vector<ShownCell> parseCapturedRow(const std::string& row) {
  std::vector<ShownCell> cells;
  ShownCell state;
  for (std::size_t at = 0; at < row.size();) {
    if (row[at] == '\x1b' && at + 1 < row.size() && row[at + 1] == '[') {
      std::size_t end = row.find_first_of("ABCDEFGHJKSTfmnsu", at + 2);
      if (end == std::string::npos) break;
      if (row[end] == 'm') {
        std::stringstream parameters(row.substr(at + 2, end - at - 2));
        std::string parameter;
        bool any = false;
        while (std::getline(parameters, parameter, ';')) {
          any = true;
          int value = parameter.empty() ? 0 : std::stoi(parameter);
          if (value == 0)
            state = ShownCell{};
          else if (value == 1)
            state.bold = true;
          else if (value == 22)
            state.bold = false;
          else if (value == 5)
            state.blink = true;
          else if (value == 25)
            state.blink = false;
          else if ((value >= 30 && value <= 37) || value == 39)
            state.foreground = value;
          else if ((value >= 40 && value <= 47) || value == 49)
            state.background = value;
        }
        if (!any) state = ShownCell{};
      }
      at = end + 1;
      continue;
    }
    auto lead = static_cast<unsigned char>(row[at]);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    ShownCell cell = state;
    cell.glyph = row.substr(at, length);
    cells.push_back(cell);
    at += length;
  }
  return cells;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

void expectShown(const std::vector<ShownCell>& row, const std::vector<std::string>& glyphs,
                 int foreground, int background, bool bold, bool blink) {
  ASSERT_GE(row.size(), glyphs.size());
  for (std::size_t column = 0; column < glyphs.size(); ++column) {
    SCOPED_TRACE("column " + std::to_string(column + 1));
    EXPECT_EQ(row[column].glyph, glyphs[column]);
    EXPECT_EQ(row[column].foreground, foreground);
    EXPECT_EQ(row[column].background, background);
    EXPECT_EQ(row[column].bold, bold);
    EXPECT_EQ(row[column].blink, blink);
  }
}

TEST(CursesConsole, DrawsTheModelInColourAndNotesHotKeysInARealTerminal) {
  if (!e2e::tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("zaq-curses-" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::string resultPath = (directory / "keys.txt").string();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  {
    e2e::TmuxSession session(directory.string(), std::string(drawingModeVariable) + "=" +
                                                     resultPath + " LANG=C.UTF-8 " + self);
    ASSERT_TRUE(session.waitForScreen("READY"));
    std::vector<std::string> rows = linesOf(session.screenWithColours());
    ASSERT_GE(rows.size(), 25u);
    // Yellow is bright brown: brown (SGR 33) in bold; PC blue is SGR 44.
    expectShown(parseCapturedRow(rows[0]),
                {"\u2588", "\u2590", "\u263a", "\u2665", "\u2302", "A", "B"}, 33, 44, true, false);
    expectShown(parseCapturedRow(rows[2]), {"B", "L", "I", "N", "K", "\u00e9"}, 31, 47, false,
                true);
    expectShown(parseCapturedRow(rows[24]), {"S", "T", "A", "T", "U", "S"}, 36, 44, true, false);

    session.sendKeys(
        {"F8", "F9", "Up", "F1", "a", "BSpace", "Enter", "Escape", "Home", "DC", "F10", "q"});
    EXPECT_EQ(session.waitForExit(), 0);
  }
  std::ifstream result(resultPath);
  std::stringstream recorded;
  recorded << result.rdbuf();
  std::filesystem::remove_all(directory);
  std::vector<std::string> hotKeys, keys;
  for (const std::string& line : linesOf(recorded.str()))
    (line.rfind("hot", 0) == 0 ? hotKeys : keys).push_back(line);
  EXPECT_EQ(hotKeys, (std::vector<std::string>{"hot F8", "hot F9", "hot F10"}));
  EXPECT_EQ(keys, (std::vector<std::string>{"key 0 72", "key 0 59", "key 97", "key 8", "key 13",
                                            "key 27", "key 0 71", "key 0 83", "key 113"}));
}

}  // namespace
}  // namespace zaq
