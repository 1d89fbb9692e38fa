#include "term/colour.h"
#include <stdexcept>
namespace zaq {
const std::array<int, 32> colourTranslation{};
void applyColour(TextStyle&, bool) { throw std::logic_error("not built yet"); }
std::string positionSequence(int, int) { throw std::logic_error("not built yet"); }
}  // namespace zaq
