// Feed dates read by hand, without strptime or timegm, whose results follow the locale
// and the TZ variable: the text is scanned into year, month, day, time and offset, checked
// against the calendar, and turned into seconds by the civil-to-days rule.
#include "news/feed_dates.h"

#include <array>
#include <string>

#include "text/ascii_case.h"

namespace zaq {

namespace {

// ASCII's classes, which are <cctype>'s in the C locale that zaqnews runs in, without
// their calls: a date is read by the letter.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

struct Scanner {
  std::string_view text;
  std::size_t at = 0;

  bool done() const { return at >= text.size(); }
  char peek() const { return done() ? '\0' : text[at]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
  void skipBlanks() {
    while (!done() && isSpace(text[at])) ++at;
  }
  // At least `least` and at most `most` digits; none when fewer or more.
  std::optional<int> number(std::size_t least, std::size_t most) {
    std::size_t start = at;
    int value = 0;
    while (!done() && at - start < most && isDigit(text[at]))
      value = value * 10 + (text[at++] - '0');
    if (at - start < least || isDigit(peek())) {
      at = start;
      return std::nullopt;
    }
    return value;
  }
  // A second's fraction, whose value no date here needs: its digits, however many, are
  // passed over without being summed into a number that could overflow.
  void skipFraction() {
    while (!done() && isDigit(text[at])) ++at;
  }
  std::string word() {
    std::string letters;
    while (!done() && isLetter(text[at])) letters += lowerAscii(text[at++]);
    return letters;
  }
};

struct DateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int offsetSeconds = 0;  // local time minus UTC
};

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2;
  std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  std::int64_t yearOfEra = year - era * 400;
  std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

std::optional<std::int64_t> secondsOf(DateTime t) {
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > daysInMonth(t.year, t.month) || t.hour > 24 || t.minute > 59 || t.second > 60 ||
      (t.hour == 24 && (t.minute != 0 || t.second != 0)))
    return std::nullopt;
  if (t.second == 60) t.second = 59;  // a leap second
  return daysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second -
         t.offsetSeconds;
}

// "+hh:mm", "+hhmm" or "+hh" (or '-'); `at` stays when there is none.
std::optional<int> numericOffset(Scanner& s) {
  std::size_t start = s.at;
  int sign = s.take('+') ? 1 : s.take('-') ? -1 : 0;
  if (sign == 0) return std::nullopt;
  std::size_t digitsStart = s.at;
  std::optional<int> digits = s.number(2, 4);
  if (!digits || s.at - digitsStart == 3) {
    s.at = start;
    return std::nullopt;
  }
  bool hoursOnly = s.at - digitsStart == 2;
  int hours = hoursOnly ? *digits : *digits / 100;
  int minutes = hoursOnly ? (s.take(':') ? s.number(2, 2).value_or(0) : 0) : *digits % 100;
  if (hours > 23 || minutes > 59) {
    s.at = start;
    return std::nullopt;
  }
  return sign * (hours * 3600 + minutes * 60);
}

// hh:mm[:ss[.fraction]] into the date; false when it is broken. RFC 822 dates may give
// the hour in one digit.
bool readClock(Scanner& s, DateTime& t, std::size_t leastHourDigits) {
  std::optional<int> hour = s.number(leastHourDigits, 2);
  std::optional<int> minute = hour && s.take(':') ? s.number(2, 2) : std::nullopt;
  if (!minute) return false;
  t.hour = *hour;
  t.minute = *minute;
  if (s.take(':')) {
    std::optional<int> second = s.number(2, 2);
    if (!second) return false;
    t.second = *second;
    if (s.take('.') || s.take(',')) s.skipFraction();
  }
  return true;
}

// yyyy-mm-dd, then optionally 'T' or a blank and hh:mm[:ss[.fraction]] and a zone.
std::optional<std::int64_t> isoDate(std::string_view text) {
  Scanner s{text};
  s.skipBlanks();
  DateTime t;
  std::optional<int> year = s.number(4, 4);
  if (!year || !s.take('-')) return std::nullopt;
  std::optional<int> month = s.number(2, 2);
  if (!month) return std::nullopt;
  t.year = *year;
  t.month = *month;
  t.day = 1;
  if (s.take('-')) {
    std::optional<int> day = s.number(2, 2);
    if (!day) return std::nullopt;
    t.day = *day;
    if (s.peek() == 'T' || s.peek() == 't' || s.peek() == ' ') {
      ++s.at;
      if (!readClock(s, t, 2)) return std::nullopt;
      s.skipBlanks();
      if (s.take('Z') || s.take('z'))
        t.offsetSeconds = 0;
      else if (std::optional<int> offset = numericOffset(s))
        t.offsetSeconds = *offset;
      else if (s.word() == "utc")
        t.offsetSeconds = 0;
    }
  }
  s.skipBlanks();
  if (!s.done()) return std::nullopt;
  return secondsOf(t);
}

std::optional<int> monthNamed(const std::string& name) {
  constexpr std::array<const char*, 12> months = {"january",   "february", "march",    "april",
                                                  "may",       "june",     "july",     "august",
                                                  "september", "october",  "november", "december"};
  if (name.size() < 3) return std::nullopt;
  for (std::size_t index = 0; index < months.size(); ++index) {
    std::string_view full = months[index];
    if ((full[0] == name[0] && full.starts_with(name)) || (index == 8 && name == "sept"))
      return static_cast<int>(index) + 1;
  }
  return std::nullopt;
}

bool isWeekday(const std::string& name) {
  constexpr std::array<const char*, 7> days = {"monday", "tuesday",  "wednesday", "thursday",
                                               "friday", "saturday", "sunday"};
  for (std::string_view day : days)
    if (name.size() >= 3 && day[0] == name[0] && day.starts_with(name)) return true;
  return false;
}

std::optional<int> zoneNamed(const std::string& name) {
  struct Zone {
    const char* name;
    int hours;
  };
  constexpr Zone zones[] = {{"gmt", 0},  {"ut", 0},   {"utc", 0},  {"z", 0},    {"ast", -4},
                            {"adt", -3}, {"at", -4},  {"est", -5}, {"edt", -4}, {"et", -5},
                            {"cst", -6}, {"cdt", -5}, {"ct", -6},  {"mst", -7}, {"mdt", -6},
                            {"mt", -7},  {"pst", -8}, {"pdt", -7}, {"pt", -8}};
  for (const Zone& zone : zones)
    if (name == zone.name) return zone.hours * 3600;
  return std::nullopt;
}

// A 12-hour clock's "AM" or "PM" after the time; false when the hour cannot have one.
bool takeHalfDay(Scanner& s, DateTime& t) {
  std::size_t start = s.at;
  std::string word = s.word();
  if (word != "am" && word != "pm") {
    s.at = start;
    return true;
  }
  if (t.hour < 1 || t.hour > 12) return false;
  t.hour = t.hour % 12 + (word == "pm" ? 12 : 0);
  s.skipBlanks();
  return true;
}

// Digits and a ':' ahead: a time of day.
bool clockAhead(const Scanner& s) {
  std::size_t at = s.at;
  while (at < s.text.size() && isDigit(s.text[at])) ++at;
  return at > s.at && at < s.text.size() && s.text[at] == ':';
}

// The time of day, its AM or PM, and its zone; false when they are broken.
bool readTimeAndZone(Scanner& s, DateTime& t) {
  if (!readClock(s, t, 1)) return false;
  s.skipBlanks();
  if (!takeHalfDay(s, t)) return false;
  if (std::optional<int> offset = numericOffset(s))
    t.offsetSeconds = *offset;
  else
    t.offsetSeconds = zoneNamed(s.word()).value_or(0);
  return true;
}

// [weekday[,]] day month year [hh:mm[:ss] [AM|PM]] [zone], with '-' or blanks between day,
// month and year; the month first, "[weekday,] Dec 24[,] 2026 ..."; and C's form, "Thu
// Dec 24 14:05:00 2026". A zone it does not know counts as UTC; what follows the zone (a
// comment such as "(UTC)") is ignored.
std::optional<std::int64_t> rfc822Date(std::string_view text) {
  Scanner s{text};
  s.skipBlanks();
  DateTime t;
  std::size_t start = s.at;
  std::string first = s.word();
  if (!first.empty()) {
    if (std::optional<int> month = monthNamed(first); month && !s.take(',')) {
      // The month first: "Dec 24, 2026 ...".
      s.skipBlanks();
      std::optional<int> day = s.number(1, 2);
      if (!day) return std::nullopt;
      s.take(',');
      t.month = *month;
      t.day = *day;
    } else if (isWeekday(first)) {
      s.take(',');
      s.take('.');
      s.skipBlanks();
      if (isLetter(s.peek())) {
        std::optional<int> named = monthNamed(s.word());
        std::optional<int> day = named ? (s.skipBlanks(), s.number(1, 2)) : std::nullopt;
        if (!day) return std::nullopt;
        s.take(',');
        t.month = *named;
        t.day = *day;
      }
    } else {
      return std::nullopt;
    }
  } else {
    s.at = start;
  }
  s.skipBlanks();
  if (t.month == 0) {
    std::optional<int> day = s.number(1, 2);
    if (!day) return std::nullopt;
    t.day = *day;
    if (!s.take('-')) s.skipBlanks();
    std::optional<int> month = monthNamed(s.word());
    if (!month) return std::nullopt;
    t.month = *month;
    s.take('.');
    if (!s.take('-')) s.skipBlanks();
  } else {
    s.skipBlanks();
    if (clockAhead(s)) {  // C's form: the time before the year
      if (!readTimeAndZone(s, t)) return std::nullopt;
      s.skipBlanks();
      std::optional<int> year = s.number(4, 4);
      if (!year) return std::nullopt;
      t.year = *year;
      return secondsOf(t);
    }
  }
  std::size_t yearStart = s.at;
  std::optional<int> year = s.number(2, 4);
  if (!year || s.at - yearStart == 3) return std::nullopt;
  t.year = s.at - yearStart == 4 ? *year : *year < 50 ? 2000 + *year : 1900 + *year;
  s.skipBlanks();
  if (s.peek() >= '0' && s.peek() <= '9' && !readTimeAndZone(s, t)) return std::nullopt;
  return secondsOf(t);
}

}  // namespace

std::optional<std::int64_t> parseFeedDate(std::string_view text) {
  if (std::optional<std::int64_t> iso = isoDate(text)) return iso;
  return rfc822Date(text);
}

}  // namespace zaq
