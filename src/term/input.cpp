// Line input from the local keyboard and the caller in one polling loop, the pause
// between passes, and the return to the BBS. Every time is a
// door time (time_of_day.h), so a deadline past midnight still comes.
#include "term/input.h"

#include <cmath>

#include "core/door_state.h"
#include "core/failure.h"
#include "core/numbers.h"
#include "files/call_log.h"
#include "files/open_files.h"
#include "files/sysop_notes.h"
#include "platform/end_signals.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "term/caller_charset.h"
#include "term/carrier.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq {

InputState inputState;

namespace {

constexpr std::size_t lineLimit = 255;

void sendToCaller(std::string_view bytes) {
  if (!callerConnected()) return;
  if (callerBytesTranslate())
    platform.line->send(callerBytes(std::string(bytes)));
  else
    platform.line->send(bytes);
}

// The next key of a pass: queued keys first, else the local keyboard, else the line.
// Empty when there is none.
std::string takeKey() {
  if (!inputState.typeAhead.empty()) {
    std::string key = inputState.typeAhead.substr(0, 1);
    inputState.typeAhead.erase(0, 1);
    return key;
  }
  checkCarrier();
  std::string key = platform.console->pollKey();
  if (key.empty() && callerConnected())
    if (auto received = receiveCallerKey()) key = std::string(1, static_cast<char>(*received));
  return key;
}

bool storable(const std::string& key) {
  if (key.size() != 1) return false;
  auto code = static_cast<unsigned char>(key[0]);
  return code >= 32 && code <= 128;
}

// Splits "A;B;C" into the answer "A" and the queued keys "B", CR, "C", CR.
void queueAfterSemicolon() {
  std::string& buffer = inputState.lineBuffer;
  std::size_t semicolon = buffer.find(';');
  if (semicolon == std::string::npos) return;
  inputState.typeAhead += buffer.substr(semicolon + 1);
  buffer.erase(semicolon);
  for (char& c : inputState.typeAhead)
    if (c == ';') c = '\r';
  inputState.typeAhead += '\r';
}

[[noreturn]] void inactivityTimeOut() {
  logCallEnd("inactivity, no input in " + doorConfig.inactivityMinutesText + " minutes");
  printLine(inactivityLogOffText());
  endDoor();
}

// DOOR.DEF's inactivity minutes, parsed again only when its text has changed: every
// prompt asks for them.
double inactivitySeconds() {
  static std::string parsedText;
  static double seconds = 0;
  static bool parsed = false;
  if (!parsed || parsedText != doorConfig.inactivityMinutesText) {
    parsedText = doorConfig.inactivityMinutesText;
    parsed = true;
    seconds = leadingNumber(parsedText) * 60;
  }
  return seconds;
}

}  // namespace

std::string readLine() {
  std::string& buffer = inputState.lineBuffer;
  buffer.clear();
  inputState.inactivityDeadline = doorTime() + inactivitySeconds();
  for (;;) {
    if (!callerRecord.localMode && doorTime() > inputState.inactivityDeadline) inactivityTimeOut();
    std::string key = takeKey();
    if (key.empty()) {
      waitOnePass(callerRecord.localMode ? nullptr : &inputState.inactivityDeadline);
      continue;
    }
    if (key == "\r") {
      writeText("", true);
      queueAfterSemicolon();
      return buffer;
    }
    if (key == "\x08" || key == "\x07" || (key == "\x7f" && delErases())) {
      if (!buffer.empty()) {
        buffer.pop_back();
        platform.console->write(localEraseText);
        sendToCaller(remoteEraseText);
      }
    } else if (storable(key)) {
      if (callerRecord.localMode || callerRecord.snoop) platform.console->write(key);
      sendToCaller(key);
      if (buffer.size() < lineLimit) {
        buffer += key;
        setLastText(key);
        checkCarrier();
      }
    }
    runHotKeys();
  }
}

std::string readKeyboardLine() {
  std::string line;
  for (;;) {
    if (endSignal) checkCarrier();  // the BBS dropped the node while the sysop types
    std::string key = platform.console->pollKey();
    if (key.empty()) {
      runHotKeys();
      waitForKeyboard(longestPauseMs);
      continue;
    }
    if (key == "\r") {
      platform.console->newLine();
      return line;
    }
    if (key == "\x08") {
      if (!line.empty()) {
        line.pop_back();
        platform.console->write(localEraseText);
      }
    } else if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 && key[0] != 127) {
      line += key;
      platform.console->write(key);
    }
    runHotKeys();
  }
}

// Door times are whole seconds, so the first one past a deadline is the whole second
// after it: the pause lasts until that second begins. The deadline is read after the
// polling point, whose hot keys may move it (the end of a chat sets a new one).
void waitOnePass(const double* deadline) {
  runHotKeys();
  int timeoutMs = longestPauseMs;
  if (deadline) {
    double wholeSeconds = std::floor(*deadline) - doorTime();
    if (wholeSeconds < 0)
      timeoutMs = 0;
    else if (wholeSeconds < longestPauseMs / 1000.0 - 1)
      timeoutMs =
          static_cast<int>(wholeSeconds) * 1000 + platform.clock->millisecondsToNextSecond();
  }
  if (callerConnected()) {
    int carrierPollMs = platform.line->carrierPollMs();
    if (carrierPollMs >= 0 && carrierPollMs < timeoutMs) timeoutMs = carrierPollMs;
  }
  waitForInput(timeoutMs);
}

void returnToBbs() {
  logCallEnd("returned to the BBS");
  printLine("Returning to " + doorConfig.bbsName);
  closeEverything();
  throw DoorEnded{};
}

}  // namespace zaq
