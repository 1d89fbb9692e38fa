// Start-up of a call: the command tail, the seven items of DOOR.DEF, the UART
// register addresses and the drop-file kind, then the reader of that kind. The
// polling point runs before every step, so the sysop's hot keys work from the start.
#include "setup/start_up.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/failure.h"
#include "core/numbers.h"
#include "platform/platform.h"
#include "platform/text_file.h"

namespace zaq {

namespace {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool endsIn(const std::string& text, const char* upper, const char* lower) {
  std::string last = text.size() >= 3 ? text.substr(text.size() - 3) : text;
  return last == upper || last == lower;
}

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
  std::string tail = commandTail.substr(std::min(commandTail.find_first_not_of(' '),
                                                 commandTail.size()));
  for (char& c : tail) c = upperAscii(c);

  double node = leadingNumber(tail);
  doorConfig.nodeGiven = node > 0;
  doorConfig.rbbsRecordNumber = std::max(wholeNumber(node + 1), 2L);

  doorConfig.lockedSpeed = 0;
  if (tail.find("/C") != std::string::npos) doorConfig.lockedSpeed = 19200;
  std::size_t speedSwitch = tail.find("/C=");
  if (speedSwitch != std::string::npos) {
    std::string speed = tail.substr(speedSwitch + 3, 5);
    if (!speed.empty()) doorConfig.lockedSpeed = wholeNumber(leadingNumber(speed));
  }
}

void readDoorDef() {
  auto file = TextFile::openForReading("DOOR.DEF");
  doorConfig.sysopFirstName = file->readItem();
  doorConfig.sysopLastName = file->readItem();
  doorConfig.dropFilePath = file->readItem();
  doorConfig.comPort = file->readItem();
  doorConfig.bbsName = file->readItem();
  doorConfig.inactivityMinutesText = file->readItem();
  double minutes = leadingNumber(file->readItem());
  // Minutes are kept in single precision; a number beyond it is an overflow.
  if (std::fabs(minutes) > std::numeric_limits<float>::max()) raiseFailure(code::Overflow);
  doorConfig.doorMinutes = static_cast<float>(minutes);
}  // the file is closed here, after the seventh item

void chooseRegisterAddresses() {
  bool firstPort = doorConfig.comPort == "COM1";
  doorConfig.modemControlPort = firstPort ? 1020 : 764;
  doorConfig.modemStatusPort = firstPort ? 1022 : 766;
}

DropFileKind chooseDropFileKind(const std::string& dropFilePath) {
  if (endsIn(dropFilePath, "SYS", "sys")) return DropFileKind::PcboardSys;
  if (endsIn(dropFilePath, "BBS", "bbs")) return DropFileKind::CallinfoBbs;
  if (endsIn(dropFilePath, "DEF", "def")) return DropFileKind::DorinfoDef;
  return DropFileKind::RbbsRecord;
}

void startUp(const std::string& commandTail) {
  runPollingPoint();
  setupStage = SetupStage::None;
  doorConfig.doorName = "ZAQ Reader";

  runPollingPoint();
  scanCommandLine(commandTail);

  runPollingPoint();
  setupStage = SetupStage::DoorDef;
  readDoorDef();

  runPollingPoint();
  chooseRegisterAddresses();
  platform.connectLine(doorConfig.comPort);

  runPollingPoint();
  doorConfig.dropFileKind = chooseDropFileKind(doorConfig.dropFilePath);

  runPollingPoint();
  const std::string& path = doorConfig.dropFilePath;
  switch (doorConfig.dropFileKind) {
    case DropFileKind::PcboardSys:
      setupStage = SetupStage::PcboardSys;
      readPcboardSys(path);
      break;
    case DropFileKind::CallinfoBbs:
      setupStage = SetupStage::CallinfoBbs;
      readCallinfoBbs(path);
      break;
    case DropFileKind::DorinfoDef:
      setupStage = SetupStage::DorinfoDef;
      readDorinfoDef(path);
      break;
    case DropFileKind::RbbsRecord:
      setupStage = SetupStage::RbbsRecord;
      readRbbsRecord(path, doorConfig.rbbsRecordNumber);
      break;
  }
}

}  // namespace zaq
