// The one error trap: by the failure code and the set-up stage it ignores the
// failure, tells the sysop which set-up file failed and hands the caller back, shows
// a message and goes on at the main menu or hands back, or logs the failure to
// ERRORS.DOR and ends. A failure inside the trap itself ends the door at once.
#include "sysop/error_trap.h"

#include <array>
#include <string_view>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "files/locked_append.h"
#include "files/open_files.h"
#include "files/sysop_notes.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "term/carrier.h"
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

// The failure as the call log has it: code and the real cause.
struct Failure {
  int code;
  const std::string& cause;
};

std::string failureText(const Failure& failure) {
  return "failure " + std::to_string(failure.code);
}

void logFailure(const Failure& failure, std::string_view shown) {
  logEvent(failureText(failure) + ", shown \"" + std::string(shown) +
           "\": " + (failure.cause.empty() ? "no further cause known" : failure.cause));
}

// A door without a sysop screen tells a set-up failure on standard error too.
void tellHeadlessSysop(const Failure& failure, std::string_view shown) {
  if (platform.console->hasKeyboard()) return;
  std::string text(shown);
  if (!failure.cause.empty()) text += " (" + failureText(failure) + ": " + failure.cause + ")";
  noteSetUpFailure(text);
}

[[noreturn]] void tellSysopAndHandBack(const Failure& failure, std::string_view message) {
  logFailure(failure, message);
  tellHeadlessSysop(failure, message);
  logCallEnd(failureText(failure) + ", caller handed back to the BBS");
  platform.console->write(message);
  platform.console->newLine();
  endDoorKeepingLine();
}

// Shows the record, closes everything, appends it to the log, and ends. The record's
// output skips the carrier and time checks: either could end the door before the
// record is logged, and the door ends right after it anyway. A record the log cannot
// take is noted for the sysop on standard error.
[[noreturn]] void logAndEnd(const Failure& failure) {
  std::string record = logRecord(failure.code);
  logFailure(failure, record);
  if (setupStage == SetupStage::DoorDef) tellHeadlessSysop(failure, record);
  writeTextUnchecked(record, true);
  closeEverything();
  try {
    appendToFile("ERRORS.DOR", record + "\r\n");
    logCallEnd(failureText(failure) + ", logged to ERRORS.DOR");
  } catch (const DoorFailure& lost) {
    noteLostRecord(lost.what(), record);
    logCallEnd(failureText(failure) + ", its ERRORS.DOR record lost: " + lost.what());
  }
  endDoor();
}

void trap(const Failure& failure) {
  if (failure.code == code::DeviceIoError) return;
  if (setupStage == SetupStage::DoorDef && failure.code == code::FileNotFound)
    tellSysopAndHandBack(failure, "ERROR WITH DOOR's DEF FILE");
  // A failure while the drop file was read, or in the rest of set-up: its kind's message.
  if (setupStage.step == SetupStage::DropFile)
    tellSysopAndHandBack(failure, setupStage.dropFileMessage);

  const KnownFailure* known = knownFailure(failure.code);
  if (!known) logAndEnd(failure);
  // Before DOOR.DEF has been read there is no line, caller or menu to go back to.
  if (setupStage == SetupStage::DoorDef) tellSysopAndHandBack(failure, known->message);
  logFailure(failure, known->message);
  printLine(known->message);
  if (known->asksPagePrompt) pagePrompt();  // a Q goes to the main menu from here
  if (known->handsBack) {
    logCallEnd(failureText(failure) + ", caller handed back to the BBS");
    endDoorKeepingLine();
  }
}

}  // namespace

void handleError(int failureCode, const std::string& cause) {
  try {
    trap(Failure{failureCode, cause});
  } catch (const DoorFailure& inTrap) {
    // Not re-entered: a failure in the trap's own output, prompt or log ends the door.
    logEvent("failure " + std::to_string(inTrap.code) + " while the error trap handled failure " +
             std::to_string(failureCode) +
             (inTrap.what()[0] ? std::string(": ") + inTrap.what() : ""));
    logCallEnd("failure " + std::to_string(failureCode) + " and another in the error trap");
    endDoor();
  }
}

std::string logRecord(int failureCode) {
  return "Error >" + numberText(failureCode) + " File >" + doorConfig.doorName + " Date >" +
         dateText() + " " + timeText();
}

}  // namespace zaq
