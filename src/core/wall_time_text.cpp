#include "core/wall_time_text.h"

#include <cstdio>

namespace zaq {

namespace {

// 0 for Sunday; the Gregorian calendar's, as localtime gives it.
int weekday(int year, int month, int day) {
  constexpr int monthOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  const int days = year + year / 4 - year / 100 + year / 400 + monthOffsets[month - 1] + day;
  return (days % 7 + 7) % 7;
}

}  // namespace

std::string wallTimeText(const WallTime& t, WallTimeForm form) {
  char text[96];
  switch (form) {
    case WallTimeForm::DosDate:
      std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
      break;
    case WallTimeForm::Clock:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
      break;
    case WallTimeForm::LogStamp:
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                    t.hour, t.minute, t.second);
      break;
    case WallTimeForm::Minute:
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                    t.minute);
      break;
    case WallTimeForm::Bulletin: {
      constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
      constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
      if (t.month < 1 || t.month > 12) return {};
      std::snprintf(text, sizeof text, "%s %d %s %d %02d:%02d",
                    days[weekday(t.year, t.month, t.day)], t.day, months[t.month - 1], t.year,
                    t.hour, t.minute);
      break;
    }
  }
  return text;
}

}  // namespace zaq
