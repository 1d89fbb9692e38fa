// One table of the options, each with its value's name, its help line and what it sets,
// and a loop over the words. zaqnews takes no other words: a stray word is a mistake.
#include "news/news_options.h"

#include <span>

#include "text/control_characters.h"
#include "text/long_options.h"

namespace zaq {

namespace {

struct Option {
  LongOptionName spelling;
  void (*apply)(NewsOptions&, const std::string& value);
};

const Option options[] = {
    {{"door-dir", "DIR", "the directory of NEWS.DEF and the bulletins (default: .)"},
     [](NewsOptions& o, const std::string& v) { o.doorDir = v; }},
    {{"state-dir", "DIR", "the feeds' last good copies (default: DIR/.zaqnews)"},
     [](NewsOptions& o, const std::string& v) { o.stateDir = v; }},
    {{"force", "", "ask every feed now, not only those due (conditionally)"},
     [](NewsOptions& o, const std::string&) { o.force = true; }},
    {{"quiet", "", "print nothing but failures"},
     [](NewsOptions& o, const std::string&) { o.quiet = true; }},
    {{"check", "", "check NEWS.DEF and exit, fetching and writing nothing"},
     [](NewsOptions& o, const std::string&) { o.check = true; }},
    {{"print", "BULLETIN", "write that bulletin to standard output, not to its file"},
     [](NewsOptions& o, const std::string& v) { o.print = v; }},
    {{"import-opml", "FILE", "print NEWS.DEF lines for the feeds of another reader's OPML file"},
     [](NewsOptions& o, const std::string& v) { o.importOpml = v; }},
    {{"help", "", "show this summary and exit"},
     [](NewsOptions& o, const std::string&) { o.help = true; }},
    {{"version", "", "show the version and exit"},
     [](NewsOptions& o, const std::string&) { o.version = true; }},
};

}  // namespace

NewsOptions parseNewsOptions(const std::vector<std::string>& words) {
  NewsOptions result;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (!isLongOptionWord(word) || word == "--") {
      result.error = "unexpected word \"" + controlsAsQuestionMarks(word) +
                     "\" (zaqnews --help lists the options)";
      return result;
    }
    std::string value;
    const Option* option =
        takeLongOption(std::span<const Option>(options), words, i, value, result.error, "zaqnews");
    if (!option) return result;
    option->apply(result, value);
  }
  if (result.check && result.print) result.error = "--check and --print do not go together";
  if (result.importOpml && (result.check || result.print))
    result.error = "--import-opml goes with no --check or --print";
  return result;
}

std::string newsUsageText() {
  std::string text =
      "Usage: zaqnews [OPTION]...\n"
      "Fills the ZAQ Reader door's bulletins from the RSS, Atom and JSON feeds NEWS.DEF names.\n"
      "\n";
  text += longOptionsHelp(std::span<const Option>(options));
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
