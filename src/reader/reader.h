// The news reader: colour question, title screen, main menu and paged bulletins.
#pragma once

#include <array>
#include <string_view>

namespace zaq {

struct MenuEntry {
  std::string_view choiceText;
  std::string_view menuLine;  // 24 characters
  int row;
  std::string_view fileName;  // empty for 20, the return to the BBS
};

extern const std::array<MenuEntry, 20> menuEntries;

struct ReaderState {
  int pageLineCount = 0;  // lines of the bulletin's page shown so far
};

extern ReaderState readerState;

void askColour();
[[noreturn]] void showTitle();  // ends at the main menu (throws ReturnToMenu)
void showMainMenu();            // one round: close, clear, draw, askChoice
void askChoice();
void showBulletin(std::string_view fileName);  // the last page, too, ends at pagePrompt

}  // namespace zaq
