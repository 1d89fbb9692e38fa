#include "setup/finish_setup.h"
#include <stdexcept>
namespace zaq {
void splitCallerName() { throw std::logic_error("not built yet"); }
void openRemoteLink() { throw std::logic_error("not built yet"); }
void finishSetup() { throw std::logic_error("not built yet"); }
}  // namespace zaq
