#include "sysop/time_limit.h"
#include <stdexcept>
namespace zaq {
TimeLimit timeLimit;
void startTimeLimit() { throw std::logic_error("not built yet"); }
void checkTimeLimit() { throw std::logic_error("not built yet"); }
void checkTimeWarning() { throw std::logic_error("not built yet"); }
void armTimeWarning() { throw std::logic_error("not built yet"); }
}  // namespace zaq
