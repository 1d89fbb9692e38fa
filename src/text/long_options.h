// GNU long options as zaqreader and zaqnews take them: "--name VALUE" or "--name=VALUE",
// names written in full. Each program keeps its own table, whose entries hold a
// LongOptionName and what the option sets; taking an option word apart, the messages
// of a wrong one and the help's option lines are written once here.
#pragma once

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zaq {

struct LongOptionName {
  std::string_view name;
  std::string_view valueName;  // empty for an option without a value
  std::string_view help;
  std::string_view values = "";  // what a missing value's message lists, when not valueName
};

// A word that begins with "--": only such a word is an option, and never a value.
bool isLongOptionWord(const std::string& word);

// The name of the option word at words[at] ("line" of "--line=STDIO").
std::string longOptionName(const std::string& word);

// The value of the option word at words[at]: after its '=', or the next word when that
// is no option (`at` then moves past it). A message when the option takes no value and
// has one, or takes one and has none or an empty one; "" when all is well.
std::string takeLongOptionValue(const LongOptionName& option, const std::vector<std::string>& words,
                                std::size_t& at, std::string& value);

// "unknown option --NAME (PROGRAM --help lists the options)", the name made safe to show.
std::string unknownLongOptionMessage(const std::string& name, std::string_view program);

// The option of the table whose name the word at words[at] gives, with its value, or
// none and a message. Option is a table entry with a LongOptionName `spelling`.
template <typename Option>
const Option* takeLongOption(std::span<const Option> options, const std::vector<std::string>& words,
                             std::size_t& at, std::string& value, std::string& error,
                             std::string_view program) {
  const std::string name = longOptionName(words[at]);
  for (const Option& option : options) {
    if (option.spelling.name != name) continue;
    error = takeLongOptionValue(option.spelling, words, at, value);
    return error.empty() ? &option : nullptr;
  }
  error = unknownLongOptionMessage(name, program);
  return nullptr;
}

// The help's line of an option: "  --name VALUE", padded to `column`, and its help.
std::string longOptionHelpLine(const LongOptionName& option, std::size_t column);
// The length of "  --name VALUE".
std::size_t longOptionHelpWidth(const LongOptionName& option);

// The help's lines of the table's options, their help two blanks after the longest.
template <typename Option>
std::string longOptionsHelp(std::span<const Option> options) {
  std::size_t widest = 0;
  for (const Option& option : options)
    widest = std::max(widest, longOptionHelpWidth(option.spelling));
  std::string text;
  for (const Option& option : options) text += longOptionHelpLine(option.spelling, widest + 2);
  return text;
}

}  // namespace zaq
