#include "sysop/hot_keys.h"
#include <stdexcept>
namespace zaq {
void pollingPoint() {}
void forceOff() { throw std::logic_error("not built yet"); }
void toggleSnoop() { throw std::logic_error("not built yet"); }
void sysopChat() { throw std::logic_error("not built yet"); }
void resetHotKeys() {}
}  // namespace zaq
