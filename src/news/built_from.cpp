// One line per NEWS.DEF line: "ADDRESS items=N days=N copy=IDENTITY". An address holds no
// blank (NEWS.DEF's words are blank-separated), so a line reads back unambiguously.
#include "news/built_from.h"

#include <limits>

#include "files/paths.h"
#include "files/whole_file.h"
#include "news/replace_file.h"

namespace zaq {

namespace {

std::string recordPath(const std::string& stateDirectory, const std::string& bulletin) {
  return joinPath(stateDirectory, bulletin + ".built");
}

}  // namespace

std::string builtFromText(const std::vector<BuiltFromLine>& lines) {
  std::string text;
  for (const BuiltFromLine& line : lines)
    text += line.address + " items=" + std::to_string(line.maxItems) +
            " days=" + std::to_string(line.maxDays) + " copy=" + line.copy + "\n";
  return text;
}

std::string loadBuiltFrom(const std::string& stateDirectory, const std::string& bulletin) {
  WholeFile file = readWholeFile(recordPath(stateDirectory, bulletin),
                                 std::numeric_limits<std::size_t>::max(), false);
  return file.error.empty() ? std::move(file.bytes) : std::string();
}

std::string saveBuiltFrom(const std::string& stateDirectory, const std::string& bulletin,
                          const std::string& text) {
  return replaceFile(recordPath(stateDirectory, bulletin), text);
}

}  // namespace zaq
