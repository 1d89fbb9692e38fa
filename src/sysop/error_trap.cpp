#include "sysop/error_trap.h"
#include <stdexcept>
namespace zaq {
void handleError(int) { throw std::logic_error("not built yet"); }
std::string logRecord(int) { throw std::logic_error("not built yet"); }
}  // namespace zaq
