#include "reader/reader.h"
#include <stdexcept>
namespace zaq {
const std::array<MenuEntry, 20> menuEntries{};
ReaderState readerState;
void askColour() { throw std::logic_error("not built yet"); }
void showTitle() { throw std::logic_error("not built yet"); }
void showMainMenu() { throw std::logic_error("not built yet"); }
void askChoice() { throw std::logic_error("not built yet"); }
void pagePrompt() { throw std::logic_error("not built yet"); }
void showBulletin(std::string_view) { throw std::logic_error("not built yet"); }
void runMainMenuLoop(int) { throw std::logic_error("not built yet"); }
}  // namespace zaq
