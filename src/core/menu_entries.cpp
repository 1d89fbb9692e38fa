// The menu table, and the look-ups of a bulletin's entry by its file name.
#include "core/menu_entries.h"

#include "text/ascii_case.h"

namespace zaq {

const std::array<MenuEntry, 20> menuEntries{{
    {"1", "1)  HEADLINES           ", 3, "HEADLINE.ZAQ"},
    {"2", "2)  NEWS                ", 4, "NEWS.ZAQ"},
    {"3", "3)  LEGAL               ", 5, "LEGAL.ZAQ"},
    {"4", "4)  ISSUES              ", 6, "ISSUES.ZAQ"},
    {"5", "5)  ENERGY              ", 7, "ENERGY.ZAQ"},
    {"6", "6)  HEALTH              ", 8, "HEALTH.ZAQ"},
    {"7", "7)  INSURE              ", 9, "INSURE.ZAQ"},
    {"8", "8)  INTERNATIONAL       ", 10, "INTERNTL.ZAQ"},
    {"9", "9)  PERSONAL            ", 11, "PERSONAL.ZAQ"},
    {"10", "10) REALTORS            ", 12, "REALTORS.ZAQ"},
    {"11", "11) SPORTS              ", 13, "SPORTS.ZAQ"},
    {"12", "12) TECHNOLOGY          ", 14, "TECHNOL.ZAQ"},
    {"13", "13) TRAVEL              ", 15, "TRAVEL.ZAQ"},
    {"14", "14) TELECOMMUNICATIONS  ", 16, "TELECOM.ZAQ"},
    {"15", "15) TRENDS              ", 17, "TRENDS.ZAQ"},
    {"16", "16) BANKING             ", 18, "BANKING.ZAQ"},
    {"17", "17) WEATHER             ", 19, "WEATHER.ZAQ"},
    {"18", "18) BONUS               ", 20, "BONUS.ZAQ"},
    {"19", "19) ADVERTISING         ", 21, "ADVERTIS.ZAQ"},
    {"20", "20) RETURN TO BBS       ", 22, ""},
}};

const MenuEntry* menuEntryForBulletin(std::string_view fileName) {
  for (const MenuEntry& entry : menuEntries)
    if (!entry.fileName.empty() && sameIgnoringAsciiCase(entry.fileName, fileName)) return &entry;
  return nullptr;
}

std::string categoryTitle(const MenuEntry& entry) {
  std::string_view line = entry.menuLine;
  line.remove_prefix(line.find(')') + 1);
  line.remove_prefix(line.find_first_not_of(' '));
  line.remove_suffix(line.size() - line.find_last_not_of(' ') - 1);
  return std::string(line);
}

}  // namespace zaq
