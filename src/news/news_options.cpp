// One table of the options, each with its value's name, its help line and what it sets,
// and a loop over the words. zaqnews takes no other words: a stray word is a mistake.
#include "news/news_options.h"

#include <algorithm>
#include <string_view>

#include "text/plain_text.h"

namespace zaq {

namespace {

struct Option {
  std::string_view name;
  std::string_view valueName;  // empty for an option without a value
  std::string_view help;
  void (*apply)(NewsOptions&, const std::string& value);
};

const Option options[] = {
    {"door-dir", "DIR", "the door directory of NEWS.DEF and the bulletins (default: .)",
     [](NewsOptions& o, const std::string& v) { o.doorDir = v; }},
    {"state-dir", "DIR", "keep the feeds' last good copies here (default: DIR/.zaqnews)",
     [](NewsOptions& o, const std::string& v) { o.stateDir = v; }},
    {"force", "", "ask every feed now, not only those due (still conditionally)",
     [](NewsOptions& o, const std::string&) { o.force = true; }},
    {"quiet", "", "print nothing but failures",
     [](NewsOptions& o, const std::string&) { o.quiet = true; }},
    {"check", "", "check NEWS.DEF and exit, fetching and writing nothing",
     [](NewsOptions& o, const std::string&) { o.check = true; }},
    {"print", "BULLETIN", "write that bulletin to standard output, not to its file",
     [](NewsOptions& o, const std::string& v) { o.print = v; }},
    {"help", "", "show this summary and exit",
     [](NewsOptions& o, const std::string&) { o.help = true; }},
    {"version", "", "show the version and exit",
     [](NewsOptions& o, const std::string&) { o.version = true; }},
};

bool isOptionWord(const std::string& word) {
  return word.compare(0, 2, "--") == 0 && word.size() > 2;
}

}  // namespace

NewsOptions parseNewsOptions(const std::vector<std::string>& words) {
  NewsOptions result;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!isOptionWord(word)) {
      result.error = "unexpected word \"" + controlsAsQuestionMarks(word) +
                     "\" (zaqnews --help lists the options)";
      return result;
    }
    std::size_t equals = word.find('=');
    std::string name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const Option* option = nullptr;
    for (const Option& candidate : options)
      if (candidate.name == name) option = &candidate;
    if (!option) {
      result.error = "unknown option --" + controlsAsQuestionMarks(name) +
                     " (zaqnews --help lists the options)";
      return result;
    }
    std::string value;
    if (option->valueName.empty()) {
      if (equals != std::string::npos) {
        result.error = "option --" + name + " takes no value";
        return result;
      }
    } else {
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
      } else if (i + 1 < words.size() && !isOptionWord(words[i + 1])) {
        value = words[++i];
      }
      if (value.empty()) {
        result.error =
            "option --" + name + " needs a value: --" + name + " " + std::string(option->valueName);
        return result;
      }
    }
    option->apply(result, value);
  }
  if (result.check && result.print) result.error = "--check and --print do not go together";
  return result;
}

std::string newsUsageText() {
  std::string text =
      "Usage: zaqnews [OPTION]...\n"
      "Fills the ZAQ Reader door's bulletins from the RSS and Atom feeds that NEWS.DEF names.\n"
      "\n";
  for (const Option& option : options) {
    std::string form = "  --" + std::string(option.name);
    if (!option.valueName.empty()) form += " " + std::string(option.valueName);
    form.resize(std::max<std::size_t>(form.size() + 2, 22), ' ');
    text += form + std::string(option.help) + "\n";
  }
  text +=
      "\n"
      "A NEWS.DEF line: BULLETIN ADDRESS [items=N] [days=N] [every=MINUTES], for example\n"
      "  HEADLINE.ZAQ  https://news.example.org/rss.xml  items=10\n"
      "Exit status: 0 all feeds fetched or unchanged, 1 a feed failed (its bulletin is\n"
      "kept), 2 a wrong command line or NEWS.DEF. man zaqnews tells all.\n";
  return text;
}

std::string newsVersionText() { return "zaqnews (ZAQ Reader) " ZAQ_VERSION "\n"; }

}  // namespace zaq
