// Start-up: the command line, DOOR.DEF, the UART register addresses and the drop-file
// kind; then the drop-file readers fill the first fields of the caller's record.
#pragma once

#include <string>

#include "core/door_state.h"

namespace zaq {

// commandTail: the text after the program name (blanks trimmed and upper-cased here).
void scanCommandLine(const std::string& commandTail);
void readDoorDef();
void chooseRegisterAddresses();
DropFileKind chooseDropFileKind(const std::string& dropFilePath);

// The whole start-up sequence, ending with the reader of the chosen kind.
void startUp(const std::string& commandTail);

void readPcboardSys(const std::string& path);
void readCallinfoBbs(const std::string& path);
void readDorinfoDef(const std::string& path);
void readRbbsRecord(const std::string& path, long recordNumber);

}  // namespace zaq
