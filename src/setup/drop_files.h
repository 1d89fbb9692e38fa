// The drop-file kinds the door reads, each one row of a table (drop_files.cpp): how its
// name is recognised, its reader, its name in the call log and --check, and the message
// the error trap shows when set-up fails while it is read. A reader opens the file as
// openFiles.dropFile and fills the caller's record from it.
#pragma once

#include <string>

#include "core/door_state.h"

namespace zaq {

// The kind of the drop file at the path, by its name: DOOR32.SYS by its whole last part
// in any letter case, the others by the last three letters of the name, in upper or in
// lower case; what matches none is an RBBS-PC message file.
DropFileKind chooseDropFileKind(const std::string& dropFilePath);

// How the kind is read, as the call log and the set-up check name it.
std::string dropFileKindName(DropFileKind kind);
// How chooseDropFileKind knew the kind, for the set-up check: "by its name", ...
std::string dropFileKindRecognisedBy(DropFileKind kind);

// The set-up stage of reading a drop file of the kind, with its message naming
// doorConfig.dropFilePath.
SetupStage dropFileStage(DropFileKind kind);

// The reader of doorConfig.dropFileKind, in its set-up stage. With the line DOOR32, the
// line of the DOOR32.SYS just read becomes doorConfig.comPort.
void readDropFile();

void readPcboardSys(const std::string& path);
void readCallinfoBbs(const std::string& path);
void readDorinfoDef(const std::string& path);
void readRbbsRecord(const std::string& path, long recordNumber);
// Also caps doorConfig.doorMinutes at the minutes the host says the caller has left.
void readDoor32Sys(const std::string& path);

// The caller's line a DOOR32.SYS names for the line DOOR32 ("SOCKET:5"), read ahead of
// start-up from its first two lines; empty for a local call or a file that cannot be
// read, which start-up then reports.
std::string lookAheadAtDoor32Line(const std::string& path);

}  // namespace zaq
