#include "text/long_options.h"

#include <algorithm>

#include "text/control_characters.h"

namespace zaq {

bool isLongOptionWord(const std::string& word) { return word.compare(0, 2, "--") == 0; }

std::string longOptionName(const std::string& word) {
  const std::size_t equals = word.find('=');
  return word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
}

std::string takeLongOptionValue(const LongOptionName& option, const std::vector<std::string>& words,
                                std::size_t& at, std::string& value) {
  const std::string& word = words[at];
  const std::size_t equals = word.find('=');
  const std::string name = "--" + std::string(option.name);
  value.clear();
  if (option.valueName.empty()) {
    if (equals != std::string::npos) return "option " + name + " takes no value";
    return "";
  }
  if (equals != std::string::npos)
    value = word.substr(equals + 1);
  else if (at + 1 < words.size() && !isLongOptionWord(words[at + 1]))
    value = words[++at];
  // An empty value is what a host writes for a field it does not have.
  if (value.empty())
    return "option " + name + " needs a value: " +
           (option.values.empty() ? name + " " + std::string(option.valueName)
                                  : std::string(option.values));
  return "";
}

std::string unknownLongOptionMessage(const std::string& name, std::string_view program) {
  return "unknown option --" + controlsAsQuestionMarks(name) + " (" + std::string(program) +
         " --help lists the options)";
}

namespace {
std::string optionAndValue(const LongOptionName& option) {
  std::string line = "  --" + std::string(option.name);
  if (!option.valueName.empty()) line += " " + std::string(option.valueName);
  return line;
}
}  // namespace

std::size_t longOptionHelpWidth(const LongOptionName& option) {
  return optionAndValue(option).size();
}

std::string longOptionHelpLine(const LongOptionName& option, std::size_t column) {
  std::string line = optionAndValue(option);
  line.resize(std::max(line.size() + 2, column), ' ');
  return line + std::string(option.help) + "\n";
}

}  // namespace zaq
