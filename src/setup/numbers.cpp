#include "setup/numbers.h"
#include <stdexcept>
namespace zaq {
double leadingNumber(std::string_view) { throw std::logic_error("not built yet"); }
std::string numberText(double) { throw std::logic_error("not built yet"); }
}  // namespace zaq
