// The ncursesw front end. Each cell of the model is drawn with a colour pair for its
// PC foreground and background (bright as bold, blinking as blink) and its code page
// 437 glyph in Unicode. Keys are read without waiting; F8, F9 and F10 are noted as
// hot keys and never handed out as keys. The ncurses headers stay in this file:
// their macros clash with ordinary names.
#include "console/curses_console.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>

#include "console/last_screen.h"
#include "files/sysop_notes.h"
#include "platform/end_signals.h"
#include "platform/terminal_restore.h"
#include "text/code_page_437.h"

namespace zaq {

namespace {

// PC colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown, white).
constexpr short cursesColourOf[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                     COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr int escapeDelayMs = 25;

short pairFor(int foreground, int background) {
  return static_cast<short>(1 + (foreground & 7) * 8 + (background & 7));
}

// PC scan codes of the keys that have no character.
struct ScanKey {
  int cursesKey;
  unsigned char scanCode;
};
constexpr ScanKey scanKeys[] = {
    {KEY_UP, 72},   {KEY_DOWN, 80},  {KEY_LEFT, 75},   {KEY_RIGHT, 77},  {KEY_HOME, 71},
    {KEY_END, 79},  {KEY_PPAGE, 73}, {KEY_NPAGE, 81},  {KEY_IC, 82},     {KEY_DC, 83},
    {KEY_F(1), 59}, {KEY_F(2), 60},  {KEY_F(3), 61},   {KEY_F(4), 62},   {KEY_F(5), 63},
    {KEY_F(6), 64}, {KEY_F(7), 65},  {KEY_F(11), 133}, {KEY_F(12), 134},
};

// What leaves curses' full-screen mode, for writing from a signal handler.
std::string farewellSequence() {
  std::string farewell;
  for (const char* capability : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    char* sequence = tigetstr(capability);
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) farewell += sequence;
  }
  return farewell;
}

}  // namespace

std::unique_ptr<CursesConsole> CursesConsole::start() {
  termios found{};
  if (tcgetattr(STDIN_FILENO, &found) != 0) return nullptr;
  std::setlocale(LC_CTYPE, "");
  // Kept before newterm(), which already changes the terminal's modes.
  const int restoreSlot = keepForRestore(STDIN_FILENO, found);
  if (newterm(nullptr, stdout, stdin) == nullptr) {
    forgetRestore(restoreSlot);
    return nullptr;
  }
  std::unique_ptr<CursesConsole> console(new CursesConsole());
  console->restoreSlot_ = restoreSlot;
  addRestoreFarewell(restoreSlot, STDOUT_FILENO, farewellSequence());
  holdSysopNotes();
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(escapeDelayMs);
  wakeSleepsOnResize();  // curses's own handler, installed by newterm(), runs first
  if (has_colors()) {
    start_color();
    for (int foreground = 0; foreground < 8; ++foreground)
      for (int background = 0; background < 8; ++background)
        if (pairFor(foreground, background) < COLOR_PAIRS)
          init_pair(pairFor(foreground, background), cursesColourOf[foreground],
                    cursesColourOf[background]);
  }
  console->refresh();
  return console;
}

CursesConsole::~CursesConsole() {
  refresh();
  endwin();
  forgetRestore(restoreSlot_);
  // The door's last screen stays in view, then any note for the sysop below it.
  const std::string lastScreen = lastScreenText(model_, nl_langinfo(CODESET));
  std::fputs(lastScreen.c_str(), stdout);
  std::fflush(stdout);
  releaseSysopNotes();
}

namespace {

// A terminal smaller than the PC screen shows a note saying so in its last row while
// the screen's row there is blank (it is, but for the page prompt's row 24), so that
// the rows cut off (the status line among them) are not lost without a word.
// shownRows and shownColumns: how much of the screen fits.
std::string smallTerminalNote(int shownRows, int shownColumns) {
  std::string note =
      "Terminal " + std::to_string(COLS) + "x" + std::to_string(LINES) + " < 80x25, not shown:";
  if (shownRows == ScreenModel::rows - 1)
    note += " row 25 (the status line)";
  else if (shownRows < ScreenModel::rows)
    note += " rows " + std::to_string(shownRows + 1) + "-25 (25 is the status line)";
  if (shownColumns < ScreenModel::columns)
    note += " columns " + std::to_string(shownColumns + 1) + "-80";
  return note;
}

bool blankRow(const ScreenModel& model, int row) {
  return row >= 1 && row <= ScreenModel::rows &&
         model.rowText(row).find_first_not_of(' ') == std::string::npos;
}

}  // namespace

void CursesConsole::draw() {
  const bool colours = has_colors();
  const bool small = LINES < ScreenModel::rows || COLS < ScreenModel::columns;
  const int rows = LINES < ScreenModel::rows ? LINES : ScreenModel::rows;
  const int columns = COLS < ScreenModel::columns ? COLS : ScreenModel::columns;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      const ScreenCell& cell = model_.cell(row, column);
      attr_t attributes = A_NORMAL;
      if (cell.foreground & 8) attributes |= A_BOLD;
      if (cell.foreground & 16) attributes |= A_BLINK;
      short pair = 0;
      if (colours && pairFor(cell.foreground, cell.background) < COLOR_PAIRS)
        pair = pairFor(cell.foreground, cell.background);
      wchar_t glyph[2] = {static_cast<wchar_t>(codePage437Glyph(cell.glyph)), L'\0'};
      cchar_t shown;
      setcchar(&shown, glyph, attributes, pair, nullptr);
      mvadd_wch(row - 1, column - 1, &shown);
    }
  }
  if (small && (LINES > ScreenModel::rows || blankRow(model_, LINES))) {
    move(LINES - 1, 0);
    clrtoeol();
    attrset(A_REVERSE);
    addnstr(smallTerminalNote(rows, columns).c_str(), COLS);
    attrset(A_NORMAL);
  }
  int cursorRow = model_.cursorRow() <= rows ? model_.cursorRow() : rows;
  int cursorColumn = model_.cursorColumn() <= columns ? model_.cursorColumn() : columns;
  move(cursorRow - 1, cursorColumn - 1);
  curs_set(model_.cursorHidden() ? 0 : 1);
  ::refresh();
}

void CursesConsole::refresh() {
  if (drawnOnce_ && model_.version() == drawnVersion_) return;
  draw();
  drawnVersion_ = model_.version();
  drawnOnce_ = true;
}

void CursesConsole::readPendingKeys() {
  for (;;) {
    wint_t key = 0;
    int kind = get_wch(&key);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) {
      if (key == KEY_F(8))
        hotKeys_.push_back(HotKey::F8);
      else if (key == KEY_F(9))
        hotKeys_.push_back(HotKey::F9);
      else if (key == KEY_F(10))
        hotKeys_.push_back(HotKey::F10);
      else if (key == KEY_BACKSPACE)
        keys_.push_back("\b");
      else if (key == KEY_ENTER)
        keys_.push_back("\r");
      else if (key == KEY_RESIZE)
        drawnOnce_ = false;
      else
        for (const auto& scanKey : scanKeys)
          if (scanKey.cursesKey == static_cast<int>(key))
            keys_.push_back(std::string{'\0', static_cast<char>(scanKey.scanCode)});
      continue;
    }
    if (key == 127) key = 8;  // the Backspace of most terminals
    if (key == '\n') key = '\r';
    if (auto byte = codePage437Byte(static_cast<char32_t>(key)))
      keys_.push_back(std::string(1, static_cast<char>(*byte)));
  }
}

std::string CursesConsole::pollKey() {
  readPendingKeys();
  if (keys_.empty()) return "";
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

std::vector<HotKey> CursesConsole::takeHotKeyPresses() {
  readPendingKeys();
  std::vector<HotKey> presses;
  presses.swap(hotKeys_);
  return presses;
}

}  // namespace zaq
