// Start-up of a call: the command tail, the seven items of DOOR.DEF, the UART
// register addresses and the drop-file kind, then the reader of that kind. The
// polling point runs before every step, so the sysop's hot keys work from the start.
#include "setup/start_up.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "core/failure.h"
#include "core/line_name.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "files/paths.h"
#include "platform/platform.h"
#include "setup/door_def.h"
#include "setup/drop_files.h"
#include "text/ascii_case.h"
#include "text/blanks.h"

namespace zaq {

namespace {

// A whole number from a leading number: the fraction dropped, absurd sizes held at
// 2^62 so that no conversion overflows (such a record lies beyond any file's end).
long wholeNumber(double value) {
  constexpr long largest = 1L << 62;
  if (value >= static_cast<double>(largest)) return largest;
  if (value <= -static_cast<double>(largest)) return -largest;
  return static_cast<long>(value);
}

}  // namespace

void scanCommandLine(const std::string& commandTail) {
  const std::string tail = upperAscii(withoutLeadingBlanks(commandTail));

  double node = leadingNumber(tail);
  doorConfig.nodeGiven = node > 0;
  setCallLogNode(wholeNumber(node));
  doorConfig.rbbsRecordNumber = std::max(wholeNumber(node + 1), 2L);

  doorConfig.lockedSpeed = 0;
  if (tail.find("/C") != std::string::npos) doorConfig.lockedSpeed = 19200;
  std::optional<std::string> speed = lockedSpeedText(tail);
  if (speed && !speed->empty()) doorConfig.lockedSpeed = wholeNumber(leadingNumber(*speed));
}

std::optional<std::string> lockedSpeedText(const std::string& commandTail) {
  const std::string tail = upperAscii(commandTail);
  std::size_t speedSwitch = tail.find("/C=");
  if (speedSwitch == std::string::npos) return std::nullopt;
  return tail.substr(speedSwitch + 3, 5);
}

void chooseRegisterAddresses() {
  bool firstPort = doorConfig.comPort == "COM1";
  doorConfig.modemControlPort = firstPort ? 1020 : 764;
  doorConfig.modemStatusPort = firstPort ? 1022 : 766;
}

void applyHostOptions(const CommandLine& commandLine) {
  if (commandLine.dropFile) doorConfig.dropFilePath = *commandLine.dropFile;
  if (commandLine.line) nameTheLine(*commandLine.line);
  if (commandLine.sendTimeoutSeconds)
    doorConfig.sendTimeoutMs = *commandLine.sendTimeoutSeconds * 1000;
}

std::string enterDoorDirectory(CommandLine& commandLine) {
  if (!commandLine.doorDir) return "";
  if (commandLine.dropFile && !commandLine.dropFile->empty() &&
      commandLine.dropFile->front() != '/')
    commandLine.dropFile = absolutePath(*commandLine.dropFile);
  if (chdir(commandLine.doorDir->c_str()) != 0)
    return "--door-dir " + *commandLine.doorDir + ": " + std::strerror(errno);
  return "";
}

bool callerOnStandardIo(const CommandLine& commandLine) {
  const std::vector<std::string>& items = doorDefFile().items;
  if (items.size() < 4 && !commandLine.line) return false;  // start-up will report DOOR.DEF
  std::string dropFilePath = items.size() >= 3 ? items[2] : "";
  std::string line = items.size() >= 4 ? items[3] : "";
  if (commandLine.dropFile) dropFilePath = *commandLine.dropFile;
  if (commandLine.line) line = *commandLine.line;
  LineName name = parseLineName(line);
  if (name.is(LineKind::Door32) && chooseDropFileKind(dropFilePath) == DropFileKind::Door32Sys) {
    std::string callersLine = lookAheadAtDoor32Line(dropFilePath);
    if (callersLine.empty()) return false;
    name = parseLineName(callersLine);
  }
  if (name.is(LineKind::Stdio)) return true;
  return name.is(LineKind::Socket) && name.descriptor >= 0 && name.descriptor <= 1;
}

void startUp(const CommandLine& commandLine) {
  runHotKeys();
  setupStage = SetupStage::None;
  doorConfig.doorName = "ZAQ Reader";

  runHotKeys();
  scanCommandLine(commandLine.tail);

  runHotKeys();
  setupStage = SetupStage::DoorDef;
  readDoorDef();
  applyHostOptions(commandLine);

  runHotKeys();
  chooseRegisterAddresses();
  // The line DOOR32 names is known once the drop file has been read.
  if (!doorConfig.line.is(LineKind::Door32)) platform.connectLine(doorConfig.line);

  runHotKeys();
  doorConfig.dropFileKind = chooseDropFileKind(doorConfig.dropFilePath);

  runHotKeys();
  const bool lineFromDropFile = doorConfig.line.is(LineKind::Door32);
  readDropFile();
  if (lineFromDropFile) platform.connectLine(doorConfig.line);
}

}  // namespace zaq
