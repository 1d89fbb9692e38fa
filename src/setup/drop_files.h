// The drop-file readers, one per kind the door reads. Each opens the file as
// openFiles.dropFile and fills the caller's record from it.
#pragma once

#include <string>

namespace zaq {

void readPcboardSys(const std::string& path);
void readCallinfoBbs(const std::string& path);
void readDorinfoDef(const std::string& path);
void readRbbsRecord(const std::string& path, long recordNumber);
// Also caps doorConfig.doorMinutes at the minutes the host says the caller has left.
void readDoor32Sys(const std::string& path);

}  // namespace zaq
