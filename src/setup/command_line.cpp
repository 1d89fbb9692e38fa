// The command line as a BBS host writes it: one table of the long options, each with
// whether it takes a value and what it sets, and a loop over the words that takes
// options wherever they stand. Words that do not begin with "--" (a node number, /C,
// also -1) are the command tail, in their order.
#include "setup/command_line.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string_view>

#include "text/ascii_case.h"
#include "text/control_characters.h"
#include "text/long_options.h"

namespace zaq {

namespace {

struct Option {
  LongOptionName spelling;
  // Sets the option's field; a message when the value is not one the option takes.
  std::string (*apply)(CommandLine&, const std::string& value);
};

// An option without a value that turns on one of the command line's switches.
template <bool CommandLine::*field>
std::string setFlag(CommandLine& c, const std::string&) {
  c.*field = true;
  return "";
}

// "cp437", "utf-8", "auto" or "ascii", in any letter case; nothing for another text.
std::optional<CharsetSetting> charsetNamed(const std::string& value) {
  const std::string name = lowerAscii(value);
  if (name == "cp437") return CharsetSetting::Cp437;
  if (name == "utf-8") return CharsetSetting::Utf8;
  if (name == "auto") return CharsetSetting::Auto;
  if (name == "ascii") return CharsetSetting::Ascii;
  return std::nullopt;
}

// A whole number of one to three digits from `from` to `to`, the part of a --screen value
// between `begin` and `end`; nothing otherwise.
std::optional<int> screenNumber(const std::string& value, std::size_t begin, std::size_t end,
                                int from, int to) {
  if (end <= begin || end - begin > 3) return std::nullopt;
  const std::string digits = value.substr(begin, end - begin);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int number = std::stoi(digits);
  if (number < from || number > to) return std::nullopt;
  return number;
}

// "auto" in any letter case, or ROWSxCOLUMNS ("50x132", an upper-case X too).
std::string takeScreen(CommandLine& c, const std::string& value) {
  if (lowerAscii(value) == "auto") {
    c.screen = ScreenSetting::Auto;
    return "";
  }
  const std::size_t x = lowerAscii(value).find('x');
  if (x != std::string::npos) {
    std::optional<int> rows = screenNumber(value, 0, x, fewestRows, mostRows);
    std::optional<int> columns =
        screenNumber(value, x + 1, value.size(), fewestColumns, mostColumns);
    if (rows && columns) {
      c.screen = ScreenSetting::Fixed;
      c.fixedScreen = {*rows, *columns};
      return "";
    }
  }
  return "--screen \"" + controlsAsQuestionMarks(value) +
         "\" is not auto or ROWSxCOLUMNS (20 to 255 rows, 40 to 255 columns)";
}

const Option options[] = {
    {{"drop-file", "PATH", "read this drop file instead of DOOR.DEF's"},
     [](CommandLine& c, const std::string& v) -> std::string {
       c.dropFile = v;
       return "";
     }},
    {{"line", "LINE", "use this line, not DOOR.DEF's (STDIO, SOCKET:N, ...)"},
     [](CommandLine& c, const std::string& v) -> std::string {
       c.line = v;
       return "";
     }},
    {{"door-dir", "DIR", "where DOOR.DEF and the bulletins are (default: .)"},
     [](CommandLine& c, const std::string& v) -> std::string {
       c.doorDir = v;
       return "";
     }},
    {{"charset", "SET", "caller's charset: cp437 (default), utf-8, auto, ascii",
      "cp437, utf-8, auto or ascii"},
     [](CommandLine& c, const std::string& v) -> std::string {
       c.charset = charsetNamed(v);
       return c.charset ? ""
                        : "--charset \"" + controlsAsQuestionMarks(v) +
                              "\" is not cp437, utf-8, auto or ascii";
     }},
    {{"screen", "SIZE", "the caller's screen: auto, or ROWSxCOLUMNS (24x80)"}, takeScreen},
    {{"del-erases", "", "DEL erases as Backspace does, for every caller"},
     setFlag<&CommandLine::delErases>},
    {{"send-timeout", "SECONDS", "how long the caller may take no bytes (default: 30)"},
     [](CommandLine& c, const std::string& v) -> std::string {
       if (v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos &&
           std::stoi(v) >= 1 && std::stoi(v) <= 3600) {
         c.sendTimeoutSeconds = std::stoi(v);
         return "";
       }
       return "--send-timeout \"" + controlsAsQuestionMarks(v) +
              "\" is not a number of seconds from 1 to 3600";
     }},
    {{"plain-bulletins", "", "show bulletins as plain pages, never as news items"},
     setFlag<&CommandLine::plainBulletins>},
    {{"check", "", "check DOOR.DEF, the drop file, line and files; exit"},
     setFlag<&CommandLine::check>},
    {{"callers", "", "list the callers whose news marks ZAQNEWS.DB keeps; exit"},
     setFlag<&CommandLine::callers>},
    {{"forget-caller", "NAME", "remove that caller's news marks from ZAQNEWS.DB; exit"},
     [](CommandLine& c, const std::string& v) -> std::string {
       if (v.find_first_not_of(' ') == std::string::npos)
         return "--forget-caller needs the caller's name, as --callers lists it";
       c.forgetCaller = v;
       return "";
     }},
    {{"help", "", "show this summary and exit (also -h alone)"}, setFlag<&CommandLine::help>},
    {{"version", "", "show the version and exit"}, setFlag<&CommandLine::version>},
};

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& words) {
  CommandLine result;
  // "-h" alone asks for help as everywhere; no host passes it as a node number.
  if (words.size() == 1 && words.front() == "-h") {
    result.help = true;
    return result;
  }
  bool optionsEnded = false;
  std::size_t tailWords = 0;
  // Joined as the words stand, so empty words keep their blanks.
  auto addToTail = [&result, &tailWords](const std::string& word) {
    if (tailWords++ > 0) result.tail += ' ';
    result.tail += word;
  };
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (optionsEnded || !isLongOptionWord(word)) {
      addToTail(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    std::string value;
    const Option* option = takeLongOption(std::span<const Option>(options), words, i, value,
                                          result.error, "zaqreader");
    if (!option) return result;
    result.error = option->apply(result, value);
    if (!result.error.empty()) return result;
  }
  return result;
}

std::string usageText() {
  std::string text =
      "Usage: zaqreader [OPTION]... [node] [/C[=speed]]\n"
      "The ZAQ Reader news-bulletin door, for one caller of a BBS.\n"
      "\n";
  text += longOptionsHelp(std::span<const Option>(options));
  text +=
      "\n"
      "Options may stand anywhere, as --name VALUE or --name=VALUE. node is the BBS\n"
      "node number; /C locks the line speed at 19200, /C=speed at that speed.\n"
      "DOOR.DEF in the door's directory names the drop file and the line; man\n"
      "zaqreader tells all.\n";
  return text;
}

std::string versionText() { return "zaqreader (ZAQ Reader) " ZAQ_VERSION "\n"; }

}  // namespace zaq
