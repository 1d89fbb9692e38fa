#include "term/status_line.h"
#include <stdexcept>
namespace zaq {
void drawStatusLine() { throw std::logic_error("not built yet"); }
void properCase(std::string&) { throw std::logic_error("not built yet"); }
}  // namespace zaq
