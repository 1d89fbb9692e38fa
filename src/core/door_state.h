// The program-wide records of call set-up: what DOOR.DEF and the command line say
// (DoorConfig), what is known of the caller (CallerRecord), and the set-up step in
// progress (setupStage), which the error trap reads to choose its message.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "core/line_name.h"
#include "core/screen_size.h"

namespace zaq {

// The drop-file kinds the door reads: one row each in setup/drop_files.cpp's table.
enum class DropFileKind { PcboardSys, CallinfoBbs, DorinfoDef, RbbsRecord, Door32Sys };

// The set-up step whose own work is running: None (before DOOR.DEF, and after set-up),
// DoorDef, or DropFile, the reading of a drop file (and the rest of set-up, which counts
// as the RBBS-PC record's), with its kind's message naming the file, which set-up puts
// there (setup/drop_files.h, dropFileStage) and the error trap shows.
struct SetupStage {
  enum Step { None, DoorDef, DropFile };
  SetupStage(Step stepNow = None, std::string message = "")
      : step(stepNow), dropFileMessage(std::move(message)) {}
  bool operator==(const SetupStage&) const = default;

  Step step;
  std::string dropFileMessage;
};

// The caller's character set the command line asks for (--charset).
enum class CharsetSetting { Cp437, Utf8, Auto, Ascii };

// --screen: not given (the plain pager keeps its 24-row page), auto (the caller's size
// as the line, the environment or the drop file tell it), or the sysop's own size.
enum class ScreenSetting { None, Auto, Fixed };

// How long a send may wait for the caller to take any byte before it is failure 24,
// unless --send-timeout says otherwise.
inline constexpr int defaultSendTimeoutMs = 30'000;

struct DoorConfig {
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string dropFilePath;
  std::string comPort;
  LineName line;  // comPort taken apart; set with it by nameTheLine
  std::string bbsName;
  std::string inactivityMinutesText;
  float doorMinutes = 0;
  std::uint16_t modemControlPort = 0;  // 0 until DOOR.DEF has been read
  std::uint16_t modemStatusPort = 0;
  long lockedSpeed = 0;
  bool nodeGiven = false;
  long rbbsRecordNumber = 2;
  DropFileKind dropFileKind = DropFileKind::RbbsRecord;
  std::string doorName = "ZAQ Reader";
  CharsetSetting charset = CharsetSetting::Cp437;
  bool charsetGiven = false;  // --charset given: it wins over DOOR.SYS line 20
  ScreenSetting screen = ScreenSetting::None;
  ScreenSize fixedScreen;  // --screen ROWSxCOLUMNS
  bool delErases = false;  // --del-erases: DEL erases for a code page 437 caller too
  int sendTimeoutMs = defaultSendTimeoutMs;  // --send-timeout, for the line set-up makes
  bool plainBulletins = false;               // --plain-bulletins: never the news view
};

struct CallerRecord {
  std::string callerName;
  std::string connectSpeed;
  int graphicsMode = 0;
  bool eightBitLine = false;
  bool snoop = false;
  bool localMode = false;
  std::string firstName;
  std::string lastName;
  std::string timeOn;
  // The line DOOR32.SYS names, as a line name ("SOCKET:5"); empty for a local caller
  // or another kind of drop file. Used when the line is DOOR32.
  std::string door32Line;
  // Why DOOR32.SYS makes the call local (its comm type), for the log and the notes;
  // empty when it does not.
  std::string door32Local;
  // DOOR.SYS line 20 begins with "7E": a 7-bit ASCII terminal.
  bool asciiTerminal = false;
  // DOOR.SYS line 21, the caller's page length as the host writes it; empty otherwise.
  std::string pageLength;
};

extern DoorConfig doorConfig;

// Sets doorConfig.comPort to the line name and doorConfig.line to it taken apart: where
// DOOR.DEF, --line and a DOOR32.SYS name the line.
void nameTheLine(const std::string& name);
extern CallerRecord callerRecord;
extern SetupStage setupStage;

// Erase the character before the cursor: on the local screen (cursor left, blank,
// cursor left) and on the caller's terminal (backspace, blank, backspace).
inline constexpr char localEraseText[] = "\x1d\x20\x1d";
inline constexpr char remoteEraseText[] = "\x08\x20\x08";

// What a wait shows when DOOR.DEF's inactivity minutes pass without a key, or without a
// caller on a telnet line.
std::string inactivityLogOffText();

}  // namespace zaq
