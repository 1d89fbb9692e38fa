// The drop-file kinds in one table, and their readers: the line-per-value SYS file and
// CALLINFO.BBS, the DORINFOx.DEF file, a 128-byte node record of an RBBS-PC message
// file, and the DOOR32.SYS of today's hosts. Each reader fills the caller's name, speed,
// graphics mode, line format and snoop.
#include "setup/drop_files.h"

#include <strings.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/line_name.h"
#include "core/numbers.h"
#include "files/open_files.h"
#include "files/paths.h"
#include "files/record_file.h"
#include "text/blanks.h"

namespace zaq {

namespace {

// Reads lines up to and including line `number`, counting from the lines read so far.
std::string lineAt(int& linesRead, int number) {
  std::string line;
  while (linesRead < number) {
    try {
      line = openFiles.dropFile->readLine();
    } catch (const DoorFailure& failure) {
      if (failure.code != code::InputPastEnd) throw;
      throw DoorFailure(failure.code, doorConfig.dropFilePath + " has only " +
                                          std::to_string(linesRead) +
                                          (linesRead == 1 ? " line" : " lines") +
                                          "; the door reads line " + std::to_string(number));
    }
    ++linesRead;
  }
  return line;
}

bool beginsWith(const std::string& text, std::string_view prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

// "Sysop" exactly becomes "SYSOP"; three blanks always follow, so the name has a blank.
std::string callerNameFrom(const std::string& line) {
  return (line == "Sysop" ? std::string("SYSOP") : line) + "   ";
}

// Emulation 1 to 4 (ANSI, Avatar, RIP, the most graphics) all include ANSI colour;
// one host writes the word instead of the number.
bool door32Colour(const std::string& emulation) {
  double code = leadingNumber(emulation);
  return (code >= 1 && code <= 4) ||
         strcasecmp(withoutBlanksAround(emulation).c_str(), "ANSI") == 0;
}

// What DOOR32.SYS's line 1 (comm type, 0 local) and line 2 (the descriptor of the
// caller's connection) make of the call: the caller's line, or empty for a local call.
// Comm type 0 is also what hosts write that put the caller on the door's standard
// input and output (Synchronet's Standard I/O, WWIV): with the line STDIO it is remote.
std::string door32CallersLine(const std::string& commType, const std::string& handle,
                              bool lineIsStdio) {
  if (leadingNumber(commType) == 0 && !lineIsStdio) return "";
  return "SOCKET:" + withoutBlanksAround(handle);
}

bool endsIn(const std::string& path, const char* upper, const char* lower) {
  std::string last = path.size() >= 3 ? path.substr(path.size() - 3) : path;
  return last == upper || last == lower;
}

// What the door knows of a drop-file kind. Its name is tried in the table's order, so
// DOOR32.SYS comes before the SYS ending, and the RBBS-PC record, which takes any
// name, comes last.
struct DropFileKindRow {
  DropFileKind kind;
  bool (*recognises)(const std::string& path);
  const char* recognisedBy;  // how, for the set-up check
  void (*read)(const std::string& path);
  std::string (*name)();     // in the call log and the set-up check
  const char* setUpMessage;  // the trap's, before the file's path
};

const DropFileKindRow dropFileKinds[] = {
    {DropFileKind::Door32Sys,
     [](const std::string& path) {
       return strcasecmp(lastPartOf(path).c_str(), "DOOR32.SYS") == 0;
     },
     "by its name", readDoor32Sys, [] { return std::string("DOOR32.SYS"); },
     "ERROR WITH DOOR32.SYS FILE "},
    {DropFileKind::PcboardSys, [](const std::string& path) { return endsIn(path, "SYS", "sys"); },
     "by the last three letters of its name", readPcboardSys,
     [] { return std::string("PCBoard DOOR.SYS"); }, "ERROR WITH PCBoard.SYS FILE: "},
    {DropFileKind::CallinfoBbs, [](const std::string& path) { return endsIn(path, "BBS", "bbs"); },
     "by the last three letters of its name", readCallinfoBbs,
     [] { return std::string("Wildcat! CALLINFO.BBS"); },
     "ERROR WITH WILDCAT'S CALLINFO.BBS FILE "},
    {DropFileKind::DorinfoDef, [](const std::string& path) { return endsIn(path, "DEF", "def"); },
     "by the last three letters of its name", readDorinfoDef,
     [] { return std::string("DORINFOx.DEF"); }, "ERRROR WITH DORINFOx.DEF FILE "},
    {DropFileKind::RbbsRecord, [](const std::string&) { return true; },
     "by the last three letters of its name",
     [](const std::string& path) { readRbbsRecord(path, doorConfig.rbbsRecordNumber); },
     [] { return "RBBS-PC message file, record " + std::to_string(doorConfig.rbbsRecordNumber); },
     "ERRROR WITH RBBS's MESSAGE FILE "},
};

const DropFileKindRow& rowOf(DropFileKind kind) {
  for (const DropFileKindRow& row : dropFileKinds)
    if (row.kind == kind) return row;
  throw std::logic_error("a drop-file kind without a row");
}

}  // namespace

DropFileKind chooseDropFileKind(const std::string& dropFilePath) {
  for (const DropFileKindRow& row : dropFileKinds)
    if (row.recognises(dropFilePath)) return row.kind;
  return DropFileKind::RbbsRecord;
}

std::string dropFileKindName(DropFileKind kind) { return rowOf(kind).name(); }

std::string dropFileKindRecognisedBy(DropFileKind kind) { return rowOf(kind).recognisedBy; }

SetupStage dropFileStage(DropFileKind kind) {
  return {SetupStage::DropFile, rowOf(kind).setUpMessage + doorConfig.dropFilePath};
}

void readDropFile() {
  setupStage = dropFileStage(doorConfig.dropFileKind);
  rowOf(doorConfig.dropFileKind).read(doorConfig.dropFilePath);
  if (doorConfig.line.is(LineKind::Door32) && !callerRecord.door32Line.empty())
    nameTheLine(callerRecord.door32Line);
}

std::string lookAheadAtDoor32Line(const std::string& path) {
  try {
    auto door32 = TextFile::openForReading(path);
    std::string commType = door32->readLine();
    return door32CallersLine(commType, door32->readLine(), false);
  } catch (const DoorFailure&) {
    return "";
  }
}

void readPcboardSys(const std::string& path) {
  openFiles.dropFile = TextFile::openForReading(path);
  int linesRead = 0;
  callerRecord.connectSpeed = lineAt(linesRead, 2);
  callerRecord.eightBitLine = leadingNumber(lineAt(linesRead, 3)) != 7;
  callerRecord.callerName = callerNameFrom(lineAt(linesRead, 10));
  const std::string graphics = lineAt(linesRead, 20);
  callerRecord.graphicsMode = beginsWith(graphics, "GR") ? 2 : 1;
  callerRecord.asciiTerminal = beginsWith(graphics, "7E");
  callerRecord.pageLength = lineAt(linesRead, 21);
  lineAt(linesRead, 31);
  callerRecord.snoop = true;
}

void readCallinfoBbs(const std::string& path) {
  openFiles.dropFile = TextFile::openForReading(path);
  int linesRead = 0;
  callerRecord.callerName = callerNameFrom(lineAt(linesRead, 1));
  callerRecord.graphicsMode = beginsWith(lineAt(linesRead, 6), "COL") ? 2 : 1;
  callerRecord.eightBitLine = true;
  if (leadingNumber(lineAt(linesRead, 27)) == 7) {
    callerRecord.graphicsMode = 1;
    callerRecord.eightBitLine = false;
  }
  std::string localMarker = lineAt(linesRead, 28);
  callerRecord.connectSpeed = lineAt(linesRead, 31);
  if (beginsWith(localMarker, "LOC")) callerRecord.connectSpeed = localMarker;
  callerRecord.snoop = true;
}

void readDorinfoDef(const std::string& path) {
  openFiles.dropFile = TextFile::openForReading(path);
  int linesRead = 0;
  std::string port = lineAt(linesRead, 4);
  callerRecord.connectSpeed = lineAt(linesRead, 5);
  if (port == "COM0" || port.empty()) callerRecord.connectSpeed.assign(1, '0');  // a local caller
  std::string firstName = lineAt(linesRead, 7);
  std::string lastName = lineAt(linesRead, 8);
  double graphicsCode = leadingNumber(lineAt(linesRead, 10));
  lineAt(linesRead, 12);
  callerRecord.callerName = firstName + " " + lastName;
  callerRecord.snoop = true;
  callerRecord.graphicsMode = 1;
  if (graphicsCode == 2) callerRecord.graphicsMode = 2;
  if (graphicsCode == 1 && !doorConfig.nodeGiven) callerRecord.graphicsMode = 2;
  // The speed line carries the line format too: "19200 BAUD,E,7,1" is 7 bits, even parity.
  callerRecord.eightBitLine = callerRecord.connectSpeed.find('E') == std::string::npos;
  callerRecord.connectSpeed = numberText(leadingNumber(callerRecord.connectSpeed));
}

// Lines 1 comm type, 2 the descriptor of the caller's connection (door32CallersLine),
// 3 speed, 6 real name, 7 handle, 9 minutes left, 10 emulation. Line 11, the node, is
// not used and may be missing; lines after it are not read.
void readDoor32Sys(const std::string& path) {
  openFiles.dropFile = TextFile::openForReading(path);
  int linesRead = 0;
  const std::string commType = withoutBlanksAround(lineAt(linesRead, 1));
  const std::string callersLine =
      door32CallersLine(commType, lineAt(linesRead, 2), doorConfig.line.is(LineKind::Stdio));
  const bool local = callersLine.empty();
  callerRecord.connectSpeed = lineAt(linesRead, 3);
  std::string realName = lineAt(linesRead, 6);
  std::string alias = lineAt(linesRead, 7);
  double minutesLeft = leadingNumber(lineAt(linesRead, 9));
  callerRecord.graphicsMode = door32Colour(lineAt(linesRead, 10)) ? 2 : 1;
  callerRecord.callerName =
      callerNameFrom(withoutBlanksAround(realName).empty() ? alias : realName);
  callerRecord.eightBitLine = true;
  callerRecord.snoop = true;
  if (local) {
    callerRecord.connectSpeed.assign(1, '0');
    callerRecord.door32Line.clear();
    const bool number =
        !commType.empty() && commType.find_first_not_of("0123456789") == std::string::npos;
    callerRecord.door32Local = "DOOR32.SYS comm type " +
                               (number ? commType : "\"" + commType + "\" is not a number and") +
                               " means a local call";
  } else {
    callerRecord.door32Line = callersLine;
  }
  // The host's own count of the caller's minutes left caps the door's allowance.
  if (minutesLeft < doorConfig.doorMinutes)
    doorConfig.doorMinutes = static_cast<float>(std::max(minutesLeft, 0.0));
}

// The record is read whole and the file closed at once: the door never writes it, and
// opening it never creates it.
void readRbbsRecord(const std::string& path, long recordNumber) {
  std::string record = readRecord(path, recordNumber, 128);
  auto field = [&record](int firstPosition, int length) {
    return record.substr(static_cast<std::size_t>(firstPosition - 1),
                         static_cast<std::size_t>(length));
  };
  callerRecord.connectSpeed = field(60, 4);
  callerRecord.graphicsMode = static_cast<int>(leadingNumber(field(53, 2)));
  callerRecord.eightBitLine = leadingNumber(field(42, 2)) == -1;
  callerRecord.snoop = leadingNumber(field(58, 2)) != 0;
  callerRecord.callerName = field(1, 31);
}

}  // namespace zaq
