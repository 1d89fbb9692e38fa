// The news reader: colour question, title screen, main menu and paged bulletins.
#pragma once

#include <string_view>

#include "core/menu_entries.h"

namespace zaq {

struct ReaderState {
  int pageLineCount = 0;         // lines of the bulletin's page shown so far
  bool newItemsOffered = false;  // the menu shows the choice of every new item
};

extern ReaderState readerState;

void askColour();
[[noreturn]] void showTitle();  // ends at the main menu (throws ReturnToMenu)
void showMainMenu();            // one round: close, clear, draw, askChoice
void askChoice();
void showBulletin(std::string_view fileName);  // the last page, too, ends at pagePrompt

}  // namespace zaq
