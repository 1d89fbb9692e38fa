#include "term/output.h"
#include <stdexcept>
namespace zaq {
void writeText(std::string_view, bool) { throw std::logic_error("not built yet"); }
void writeTextUnchecked(std::string_view, bool) { throw std::logic_error("not built yet"); }
void printLine(std::string_view) { throw std::logic_error("not built yet"); }
void printText(std::string_view) { throw std::logic_error("not built yet"); }
void clearScreen() { throw std::logic_error("not built yet"); }
void addOutputCheck(OutputCheck) { throw std::logic_error("not built yet"); }
void clearOutputChecks() { throw std::logic_error("not built yet"); }
void installOutputChecks() {}
}  // namespace zaq
