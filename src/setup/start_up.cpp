#include "setup/start_up.h"
#include <stdexcept>
namespace zaq {
std::unique_ptr<TextFile> dropFile;
void scanCommandLine(const std::string&) { throw std::logic_error("not built yet"); }
void readDoorDef() { throw std::logic_error("not built yet"); }
void chooseRegisterAddresses() { throw std::logic_error("not built yet"); }
DropFileKind chooseDropFileKind(const std::string&) { throw std::logic_error("not built yet"); }
void startUp(const std::string&) { throw std::logic_error("not built yet"); }
void readPcboardSys(const std::string&) { throw std::logic_error("not built yet"); }
void readCallinfoBbs(const std::string&) { throw std::logic_error("not built yet"); }
void readDorinfoDef(const std::string&) { throw std::logic_error("not built yet"); }
void readRbbsRecord(const std::string&, long) { throw std::logic_error("not built yet"); }
}  // namespace zaq
