// How failures and the non-local exits travel through the door.
//
// A failing step throws DoorFailure with its failure code (raiseFailure); the one
// error trap (handleError) takes it where it is caught: in main during set-up and
// at the head of the main-menu loop afterwards. Code 57 (device I/O error) is the
// one failure after which the door goes on with the next step, so raiseFailure
// returns for it instead of throwing. ReturnToMenu is the Q answer at the page
// prompt (and the trap's main-menu outcome): it unwinds to the menu loop.
// DoorEnded unwinds to main once a way out (return to the BBS, endDoor,
// endDoorKeepingLine) has closed the line and the files; main then exits 0.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace zaq {

// Failure codes the trap knows by number, and the door's own codes outside that table.
namespace code {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int DivisionByZero = 11;
inline constexpr int DeviceTimeout = 24;
inline constexpr int DeviceFault = 25;
inline constexpr int OutOfPaper = 27;
inline constexpr int BadFileName = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int BadFileMode = 54;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int FileAlreadyExists = 58;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
// The door's own codes, not in the trap's table, so they are logged.
inline constexpr int DiskFull = 61;       // no room left to write a file
inline constexpr int InputPastEnd = 62;   // a text or record file ended too early
inline constexpr int NameNotSplit = 63;   // a caller name without a blank
inline constexpr int LineNotOpened = 64;  // the line named in DOOR.DEF cannot be opened
inline constexpr int LineInUse = 65;      // another program holds the serial device's lock
}  // namespace code

// what() is the real cause in plain words for the call log (the file and the
// system's reason, the DOOR.DEF item, the line), empty when nothing more is known.
// screenText is what set-up shows on the sysop's screen before the trap's own
// message, when the failing step knows more than that message says (a device in use
// by another program, a descriptor that cannot serve); empty for nothing.
struct DoorFailure : std::runtime_error {
  explicit DoorFailure(int failureCode, const std::string& cause = "",
                       std::string sysopScreenText = "")
      : std::runtime_error(cause), code(failureCode), screenText(std::move(sysopScreenText)) {}
  int code;
  std::string screenText;
};

// Unwinds to the head of the main-menu loop.
struct ReturnToMenu {};

// Unwinds to main after a way out of the door has done its closing work.
struct DoorEnded {};

// Reports a failure: returns for code 57 (ignored, the door goes on), throws otherwise.
void raiseFailure(int failureCode);

// The failure code for an operating-system error number (errno) met on a file.
int failureCodeForErrno(int errnoValue);

// The failure code for an error number met sending to or receiving from the caller's
// line, or 0 when it says the caller has gone (then the carrier check ends the call).
int lineFailureCodeForErrno(int errnoValue);

}  // namespace zaq
