// The one error trap: by the failure code and the set-up stage it ignores the
// failure, tells the sysop which set-up file failed and hands the caller back, shows
// a message and goes on at the main menu or hands back, or logs the failure to
// ERRORS.DOR and ends. A failure inside the trap itself ends the door at once.
#include "sysop/error_trap.h"

#include <array>
#include <optional>
#include <string_view>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "platform/open_files.h"
#include "platform/platform.h"
#include "platform/sysop_notes.h"
#include "platform/text_file.h"
#include "platform/time_of_day.h"
#include "term/input.h"
#include "term/output.h"
#include "term/prompts.h"

namespace zaq {

namespace {

struct KnownFailure {
  int code;
  std::string_view message;
  bool asksPagePrompt;
  bool handsBack;  // else the door goes on at the main menu
};

constexpr std::array<KnownFailure, 16> knownFailures{{
    {code::IllegalFunctionCall, "ILLEGAL FUNCTION CALL", true, true},
    {code::Overflow, "OVERFLOW", false, true},
    {code::SubscriptOutOfRange, "SUBSCRIPT OUT OF RANGE", false, true},
    {code::DivisionByZero, "DIVISION BY ZERO", true, false},
    {code::DeviceTimeout, " DEVICE TIMEOUT", true, false},
    {code::DeviceFault, "DEVICE FAULT", false, true},
    {code::OutOfPaper, "OUT OF PAPER", true, false},
    {code::BadFileName, "BAD FILE NAME OR NUMBER", true, false},
    {code::FileNotFound, "FILE NOT FOUND", true, false},
    {code::BadFileMode, "BAD FILE MODE", true, false},
    {code::FileAlreadyOpen, "FILE ALREADY OPEN", true, false},
    {code::FileAlreadyExists, "FILE ALREADY EXISTS", true, false},
    {code::PermissionDenied, "PERMISSION DENIED", true, true},
    {code::DiskNotReady, "DISK NOT READY", true, false},
    {code::PathFileAccessError, "PATH/FILE ACCESS ERROR", true, false},
    {code::PathNotFound, "PATH NOT FOUND", true, false},
}};

const KnownFailure* knownFailure(int failureCode) {
  for (const KnownFailure& known : knownFailures)
    if (known.code == failureCode) return &known;
  return nullptr;
}

// The set-up stage's message for a failure while its drop file was read (or while
// the rest of set-up ran, which counts as the RBBS-PC stage).
std::optional<std::string> dropFileMessage() {
  const std::string& path = doorConfig.dropFilePath;
  switch (setupStage) {
    case SetupStage::PcboardSys:
      return "ERROR WITH PCBoard.SYS FILE: " + path;
    case SetupStage::CallinfoBbs:
      return "ERROR WITH WILDCAT'S CALLINFO.BBS FILE " + path;
    case SetupStage::DorinfoDef:
      return "ERRROR WITH DORINFOx.DEF FILE " + path;
    case SetupStage::RbbsRecord:
      return "ERRROR WITH RBBS's MESSAGE FILE " + path;
    case SetupStage::Door32Sys:
      return "ERROR WITH DOOR32.SYS FILE " + path;
    case SetupStage::None:
    case SetupStage::DoorDef:
      break;
  }
  return std::nullopt;
}

[[noreturn]] void tellSysopAndHandBack(std::string_view message) {
  platform.console->write(message);
  platform.console->newLine();
  endDoorKeepingLine();
}

// Shows the record, closes everything, appends it to the log, and ends. The record's
// output skips the carrier and time checks: either could end the door before the
// record is logged, and the door ends right after it anyway. A record the log cannot
// take is noted for the sysop on standard error.
[[noreturn]] void logAndEnd(int failureCode) {
  std::string record = logRecord(failureCode);
  writeTextUnchecked(record, true);
  closeEverything();
  try {
    appendToFile("ERRORS.DOR", record + "\r\n");
  } catch (const DoorFailure& failure) {
    noteLostRecord(failure.what(), record);
  }
  endDoor();
}

void trap(int failureCode) {
  if (failureCode == code::DeviceIoError) return;
  if (setupStage == SetupStage::DoorDef && failureCode == code::FileNotFound)
    tellSysopAndHandBack("ERROR WITH DOOR's DEF FILE");
  if (std::optional<std::string> message = dropFileMessage()) tellSysopAndHandBack(*message);

  const KnownFailure* known = knownFailure(failureCode);
  if (!known) logAndEnd(failureCode);
  // Before DOOR.DEF has been read there is no line, caller or menu to go back to.
  if (setupStage == SetupStage::DoorDef) tellSysopAndHandBack(known->message);
  printLine(known->message);
  if (known->asksPagePrompt) pagePrompt();  // a Q goes to the main menu from here
  if (known->handsBack) endDoorKeepingLine();
}

}  // namespace

void handleError(int failureCode) {
  try {
    trap(failureCode);
  } catch (const DoorFailure&) {
    // Not re-entered: a failure in the trap's own output, prompt or log ends the door.
    endDoor();
  }
}

std::string logRecord(int failureCode) {
  return "Error >" + numberText(failureCode) + " File >" + doorConfig.doorName + " Date >" +
         dateText() + " " + timeText();
}

}  // namespace zaq
