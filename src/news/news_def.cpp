// NEWS.DEF read line by line into feed sources. Each word of a line is checked on its
// own, so that one line can give several problems, each said once.
#include "news/news_def.h"

#include <charconv>

#include "core/menu_entries.h"
#include "files/text_file.h"
#include "text/control_characters.h"
#include "text/text_lines.h"

namespace zaq {

namespace {

struct Setting {
  std::string_view name;
  int least, most;
  int FeedSource::*field;
  std::string_view meaning;
};

const Setting settings[] = {
    {"items", 1, 30, &FeedSource::maxItems, "how many of the feed's newest items to take"},
    {"days", 0, 3650, &FeedSource::maxDays, "how many days back an item may be dated (0: any age)"},
    {"every", 1, 10080, &FeedSource::intervalMinutes,
     "the least minutes between two requests of the feed"},
};

std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (true) {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) break;
    std::size_t end = line.find_first_of(" \t", at);
    words.push_back(
        line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end;
  }
  return words;
}

std::string quoted(std::string_view text) { return "\"" + controlsAsQuestionMarks(text) + "\""; }

std::string bulletinList() {
  std::string list;
  for (const MenuEntry& entry : menuEntries) {
    if (entry.fileName.empty()) continue;
    if (!list.empty()) list += ' ';
    list += entry.fileName;
  }
  return list;
}

std::string settingList() {
  std::string list;
  for (const Setting& setting : settings) {
    if (!list.empty()) list += ", ";
    list += std::string(setting.name) + (setting.name == "every" ? "=MINUTES" : "=N");
  }
  return list;
}

void readSetting(std::string_view word, FeedSource& source, std::vector<bool>& seen,
                 std::vector<NewsDefProblem>& problems) {
  auto problem = [&](std::string what, std::string fix) {
    problems.push_back({source.line, std::move(what), std::move(fix)});
  };
  std::size_t equals = word.find('=');
  std::string_view name = word.substr(0, equals);
  for (std::size_t i = 0; i < std::size(settings); ++i) {
    const Setting& setting = settings[i];
    if (name != setting.name) continue;
    std::string range = std::to_string(setting.least) + " to " + std::to_string(setting.most);
    std::string form =
        std::string(setting.name) + "=N, N from " + range + ": " + std::string(setting.meaning);
    if (equals == std::string_view::npos)
      return problem(quoted(word) + " has no value", "write " + form);
    if (seen[i]) return problem(std::string(setting.name) + "= is given twice", "keep one of them");
    seen[i] = true;
    std::string_view value = word.substr(equals + 1);
    int number = 0;
    auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
      return problem(quoted(word) + " is not a whole number", "write " + form);
    if (number < setting.least || number > setting.most)
      return problem(quoted(word) + " is out of range", "write " + form);
    source.*setting.field = number;
    return;
  }
  if (equals == std::string_view::npos)
    return problem(quoted(word) + " after the address is not a setting",
                   "one address per line; settings are " + settingList());
  problem("unknown setting " + quoted(name), "the settings are " + settingList());
}

}  // namespace

NewsDef parseNewsDef(std::string_view text) {
  NewsDef def;
  int number = 0;
  for (const std::string_view line : textLines(text)) {
    ++number;
    // Whole lines only: a cut line or one cut at a NUL would name another address.
    if (line.size() > longestLine) {
      def.problems.push_back({number, "is longer than " + std::to_string(longestLine) + " bytes",
                              "write one feed per line: its bulletin, its address, its settings"});
      continue;
    }
    if (line.find('\0') != std::string_view::npos) {
      def.problems.push_back(
          {number, "holds a NUL byte", "remove it: NEWS.DEF is a text file of plain lines"});
      continue;
    }
    std::vector<std::string_view> words = wordsOf(line);
    if (words.empty() || words[0][0] == '#') continue;
    FeedSource source;
    source.line = number;
    std::size_t problemsBefore = def.problems.size();
    auto problem = [&](std::string what, std::string fix) {
      def.problems.push_back({number, std::move(what), std::move(fix)});
    };
    const MenuEntry* entry = menuEntryForBulletin(words[0]);
    if (!entry) {
      problem(quoted(words[0]) + " is not one of the door's bulletins",
              "begin the line with one of " + bulletinList());
    } else {
      source.bulletin = entry->fileName;
    }
    if (words.size() < 2) {
      problem("no feed address after " + quoted(words[0]),
              "write the feed's address after the bulletin: " +
                  std::string(entry ? entry->fileName : "HEADLINE.ZAQ") +
                  " https://example.org/feed.xml");
    } else {
      source.address = words[1];
      source.where = parseFeedAddress(words[1]);
      if (source.where.kind == FeedAddress::Kind::Invalid)
        problem("the address " + quoted(shownAddress(words[1])) + " " +
                    controlsAsQuestionMarks(source.where.error),
                words[1].substr(0, 5) == "file:"
                    ? "write the file's absolute path: file:///var/lib/news/feed.xml"
                    : "write an https://, http:// or file:/// address");
    }
    std::vector<bool> seen(std::size(settings), false);
    for (std::size_t i = 2; i < words.size(); ++i)
      readSetting(words[i], source, seen, def.problems);
    if (def.problems.size() != problemsBefore) continue;
    for (const FeedSource& earlier : def.feeds) {
      if (earlier.bulletin == source.bulletin && earlier.address == source.address) {
        problem("the same feed for " + source.bulletin + " as line " + std::to_string(earlier.line),
                "remove one of the two lines");
        break;
      }
    }
    if (def.problems.size() == problemsBefore) def.feeds.push_back(std::move(source));
  }
  if (def.feeds.empty() && def.problems.empty())
    def.problems.push_back(
        {0, "names no feed", "add a line such as: HEADLINE.ZAQ https://example.org/feed.xml"});
  return def;
}

}  // namespace zaq
