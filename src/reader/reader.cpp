// The news reader: the colour question, the title screen, the main menu with its
// choice prompt, and bulletins shown a page at a time. Every screen is drawn as a
// fixed sequence of colour steps and placed texts, so both screens get the same bytes.
#include "reader/reader.h"

#include <optional>
#include <string>

#include "core/door_state.h"
#include "core/failure.h"
#include "files/create_if_missing.h"
#include "files/open_files.h"
#include "platform/time_of_day.h"
#include "reader/news_marks.h"
#include "reader/news_view.h"
#include "sysop/time_limit.h"
#include "term/caller_screen.h"
#include "term/input.h"
#include "term/output.h"
#include "term/prompts.h"
#include "term/terminal_state.h"

namespace zaq {

ReaderState readerState;

namespace {

constexpr int black = 0, red = 1, green = 2, yellow = 3, blue = 4, white = 7;
constexpr int unchanged = -1;

// The page prompt comes when more lines than this have been read since the page began:
// 20 of the 24 rows, and with --screen as many of the caller's rows, the first page
// below the clearing's line end, the prompt's line end and the prompt's own row.
int pageLimit() {
  constexpr int rowsBesideLines = 4;
  return (pagerFillsScreen() ? callerScreen.size.rows : 24) - rowsBesideLines;
}

// The door's own lines: the notice under the title and the credit above the menu.
constexpr std::string_view noticeLine = "News bulletins for the callers of this board";
constexpr std::string_view creditLine = "ZAQ Reader: today's news, one category at a time";

// With the news store, the choice that reads every new item, and where it stands:
// under the choice prompt, clear of the menu and the box.
constexpr std::string_view newItemsChoice = "21";
constexpr std::string_view newItemsLine = "21) ALL NEW ITEMS    ";  // the box's 21 columns
constexpr int newItemsRow = 15, newItemsColumn = 42;

// A category's count of new items stands left of its menu line, in columns 10 to 13,
// inside the bars and clear of everything else.
constexpr int countColumn = 10;
constexpr std::size_t countWidth = 4;

constexpr char fullBlock = static_cast<char>(219);
constexpr char rightHalfBlock = static_cast<char>(222);

// Sets the colours given (unchanged keeps a field) and prints an empty line, so the
// colour goes out ahead of a line end. With ANSI colour off only the line end shows.
void emptyLineInColour(int foreground, int background = unchanged, bool brightOn = true) {
  TextStyle& style = terminalState.textStyle;
  style.foreground = foreground;
  if (background != unchanged) style.background = background;
  if (brightOn) style.bright = 1;
  printLine("");
}

void drawMainMenu() {
  emptyLineInColour(white, black);
  clearScreen();
  placedText(1, 23, creditLine);
  emptyLineInColour(white);
  placedText(2, 10, std::string(60, fullBlock));
  emptyLineInColour(white);
  placedText(22, 10, std::string(60, fullBlock));
  emptyLineInColour(black, green);
  placedText(menuEntries[0].row, 15, menuEntries[0].menuLine);
  for (std::size_t i = 1; i < menuEntries.size(); ++i) {
    emptyLineInColour(black);
    placedText(menuEntries[i].row, 15, menuEntries[i].menuLine);
  }
  for (int row = 8; row <= 11; ++row) {
    emptyLineInColour(red, green);
    placedText(row, 40, std::string(1, rightHalfBlock));
  }
  emptyLineInColour(white, red);
  placedText(8, 42, "The VANTRELL Reader  ");
  emptyLineInColour(white);
  placedText(9, 42, std::string(21, fullBlock));
  emptyLineInColour(white);
  placedText(10, 42, std::string(6, ' ') + dateText() + std::string(5, ' '));
  emptyLineInColour(white);
  placedText(11, 42, std::string(7, ' ') + timeText() + std::string(6, ' '));
}

// The caller's news: each category's count of new items, and the choice that reads
// them all. Drawn after the menu, where nothing else stands; nothing without marks.
bool drawCallersNews() {
  std::optional<NewItems> fresh = newItemsNow();
  if (!fresh) return false;
  for (const MenuEntry& entry : menuEntries) {
    auto found = fresh->byBulletin.find(std::string(entry.fileName));
    if (entry.fileName.empty() || found == fresh->byBulletin.end()) continue;
    std::string count = std::to_string(found->second.size());
    count.insert(0, countWidth - std::min(countWidth, count.size()), ' ');
    emptyLineInColour(yellow, black);
    placedText(entry.row, countColumn, count);
  }
  emptyLineInColour(black, green);
  placedText(newItemsRow, newItemsColumn, newItemsLine);
  return true;
}

}  // namespace

void askColour() {
  if (callerRecord.graphicsMode == 2) return;
  if (!callerRecord.eightBitLine) return;
  int previousMode = callerRecord.graphicsMode;
  // The question itself goes out in colour; this also restarts the time limit.
  callerRecord.graphicsMode = 2;
  startTimeLimit();
  emptyLineInColour(yellow, unchanged, false);
  printText("      Use COLOR (Y/N)? ");
  std::string answer = readLine();
  if (answer != "Y" && answer != "y") callerRecord.graphicsMode = previousMode;
}

void showTitle() {
  clearScreen();
  emptyLineInColour(white, blue);
  clearScreen();
  placedText(10, 30, "The Vantrell Reader");
  emptyLineInColour(white);
  placedText(12, 25, noticeLine);
  pagePrompt();
  throw ReturnToMenu{};  // C leads to the menu as Q does
}

void showMainMenu() {
  openFiles.bulletinFile.reset();  // left open by a Q or by the error trap
  drawMainMenu();
  readerState.newItemsOffered = drawCallersNews();
  askChoice();
}

void askChoice() {
  for (;;) {
    emptyLineInColour(white, blue);
    placedText(13, 42, " SELECT A NUMBER ->", false);
    std::string answer = readLine();
    if (readerState.newItemsOffered && answer == newItemsChoice) {
      showNewItems();
      return;
    }
    for (const MenuEntry& entry : menuEntries) {
      if (answer != entry.choiceText) continue;
      if (entry.fileName.empty()) {
        clearScreen();
        returnToBbs();
      }
      showBulletin(entry.fileName);
      return;
    }
  }
}

void showBulletin(std::string_view fileName) {
  const std::string name(fileName);
  // Opening for appending creates a missing bulletin empty and fails on a read-only one.
  createIfMissing(name);
  if (showNewsView(name)) return;
  clearScreen();
  readerState.pageLineCount = 0;
  updateCallerScreen();
  openFiles.bulletinFile = TextFile::openForReading(name);
  std::string spare;  // for a line the file's reads have cut in two
  for (;;) {
    if (openFiles.bulletinFile->atEnd()) {
      openFiles.bulletinFile.reset();
      // The last page stays until the caller answers: the menu's clear would wipe it.
      pagePrompt();
      return;
    }
    if (++readerState.pageLineCount > pageLimit()) {
      pagePrompt();
      clearScreen();
      readerState.pageLineCount = 0;
      updateCallerScreen();  // a resize takes effect at the page that begins now
    }
    // Shown where the file's buffer holds it, before anything else reads the file.
    printLine(openFiles.bulletinFile->readLine(spare));
  }
}

}  // namespace zaq
