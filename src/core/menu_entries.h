// The main menu's twenty entries: the nineteen news categories, each with its bulletin
// file, and the return to the BBS. The door draws its menu from them; the news importer
// takes its bulletin names and category titles from them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zaq {

struct MenuEntry {
  std::string_view choiceText;
  std::string_view menuLine;  // 24 characters
  int row;
  std::string_view fileName;  // empty for 20, the return to the BBS
};

extern const std::array<MenuEntry, 20> menuEntries;

// The entry whose bulletin is `fileName` in any letter case; null for any other name
// (the return to the BBS included).
const MenuEntry* menuEntryForBulletin(std::string_view fileName);

// The category as the menu names it, without its number: "HEADLINES" for entry 1.
std::string categoryTitle(const MenuEntry& entry);

}  // namespace zaq
