#include "term/input.h"
#include <stdexcept>
namespace zaq {
InputState inputState;
std::string readLine() { throw std::logic_error("not built yet"); }
void checkCarrier() { throw std::logic_error("not built yet"); }
std::string readKeyboardLine() { throw std::logic_error("not built yet"); }
void waitOnePass() { throw std::logic_error("not built yet"); }
void returnToBbs() { throw std::logic_error("not built yet"); }
void endDoor() { throw std::logic_error("not built yet"); }
void endDoorKeepingLine() { throw std::logic_error("not built yet"); }
void closeEverything() { throw std::logic_error("not built yet"); }
}  // namespace zaq
