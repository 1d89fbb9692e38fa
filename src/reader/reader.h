// The news reader: colour question, title screen, main menu and paged bulletins.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "setup/text_file.h"

namespace zaq {

struct MenuEntry {
  std::string_view choiceText;
  std::string_view menuLine;  // 24 characters
  int row;
  std::string_view fileName;  // empty for 20, the return to the BBS
};

extern const std::array<MenuEntry, 20> menuEntries;

struct ReaderState {
  std::unique_ptr<TextFile> bulletinFile;  // open while a bulletin is shown
  int pageLineCount = 0;
};

extern ReaderState readerState;

void askColour();
[[noreturn]] void showTitle();       // ends at the main menu (throws ReturnToMenu)
void showMainMenu();                 // one round: close, clear, draw, askChoice
void askChoice();
void pagePrompt();                   // returns for C; Q throws ReturnToMenu
void showBulletin(std::string_view fileName);

// The main-menu loop: runs showMainMenu forever, taking the Q answer and the error
// trap's main-menu outcome at its head. firstFailure is a failure caught during
// set-up (0 for none), handled before the first menu.
[[noreturn]] void runMainMenuLoop(int firstFailure);

}  // namespace zaq
