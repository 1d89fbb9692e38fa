// The sysop's hot keys and the polling point that runs them. Presses wait in order
// until a polling point runs them; a press of a key whose action is running is held
// and runs once after that action, while the other keys stay live (so F8 and F9 work
// inside a chat). The running marks are undone on every way out of an action, so an
// action abandoned by a failure or a way out leaves its key working.
#include "sysop/hot_keys.h"

#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/door_state.h"
#include "core/numbers.h"
#include "platform/platform.h"
#include "platform/time_of_day.h"
#include "sysop/time_limit.h"
#include "term/caller_charset.h"
#include "term/carrier.h"
#include "term/input.h"
#include "term/output.h"
#include "term/status_line.h"
#include "term/terminal_state.h"

namespace zaq {

namespace {

constexpr int keyCount = 3;

struct HotKeyState {
  std::deque<HotKey> waiting;  // presses not yet run, in order of pressing
  std::array<bool, keyCount> running{};
  std::array<bool, keyCount> held{};  // pressed again while running
};

HotKeyState hotKeys;

int slot(HotKey key) { return static_cast<int>(key); }

// Marks a key's action as running for its lifetime; at the end a held press of the
// key goes to the front of the waiting presses.
class RunningMark {
 public:
  explicit RunningMark(HotKey key) : key_(key) { hotKeys.running[slot(key)] = true; }
  ~RunningMark() {
    hotKeys.running[slot(key_)] = false;
    if (hotKeys.held[slot(key_)]) {
      hotKeys.held[slot(key_)] = false;
      hotKeys.waiting.push_front(key_);
    }
  }
  RunningMark(const RunningMark&) = delete;
  RunningMark& operator=(const RunningMark&) = delete;

 private:
  HotKey key_;
};

// A hot key's own outputs are not placed: the position that the interrupted print
// has set is put aside and given back afterwards.
class PositionAside {
 public:
  PositionAside() : row_(terminalState.cursorRow), column_(terminalState.cursorColumn) {
    terminalState.cursorRow = 0;
    terminalState.cursorColumn = 0;
  }
  ~PositionAside() {
    terminalState.cursorRow = row_;
    terminalState.cursorColumn = column_;
  }
  PositionAside(const PositionAside&) = delete;
  PositionAside& operator=(const PositionAside&) = delete;

 private:
  std::int16_t row_;
  std::int16_t column_;
};

// An action taken during set-up is not a step of set-up: it runs with no set-up stage,
// and a failure inside it leaves the stage so, for the trap to treat it as any other.
void runAction(HotKey key) {
  RunningMark mark(key);
  PositionAside aside;
  SetupStage stage = setupStage;
  setupStage = SetupStage::None;
  switch (key) {
    case HotKey::F8:
      forceOff();
      break;
    case HotKey::F9:
      toggleSnoop();
      break;
    case HotKey::F10:
      sysopChat();
      break;
  }
  setupStage = stage;
}

// Takes the first waiting press whose key is not running; false when there is none.
bool takeRunnable(HotKey& key) {
  for (auto it = hotKeys.waiting.begin(); it != hotKeys.waiting.end(); ++it) {
    if (hotKeys.running[slot(*it)]) continue;
    key = *it;
    hotKeys.waiting.erase(it);
    return true;
  }
  return false;
}

void chatErase() {
  platform.console->write(localEraseText);
  platform.line->send(callerBytes(remoteEraseText));
}

// Shows a chat key on the local screen and sends it to the caller; a CR is followed
// by a LF for the caller.
void chatEcho(const std::string& key) {
  platform.console->write(key);
  platform.line->send(callerBytes(key == "\r" ? "\r\n" : key));
}

// Until ESC from either side. Received bytes are served before the keyboard.
void chatLoop() {
  for (;;) {
    if (std::optional<unsigned char> received = receiveCallerKey()) {
      unsigned char byte = *received;
      if (byte == 27) return;
      if (byte == 8 || (byte == 127 && delErases()))
        chatErase();
      else
        chatEcho(std::string(1, static_cast<char>(byte)));
      pollingPoint();
      continue;
    }
    checkCarrier();
    std::string key = platform.console->pollKey();
    if (key.empty()) {
      waitOnePass(nullptr);
      continue;
    }
    if (key == "\x1b") return;
    if (key == "\x08")
      chatErase();
    else
      chatEcho(key);
    pollingPoint();
  }
}

// The caller's clock stands still while a chat runs, and runs again, with the time
// left when it stopped, on every way out of the chat.
class ChatPause {
 public:
  ChatPause() { pauseTimeLimit(); }
  ~ChatPause() { resumeTimeLimit(); }
  ChatPause(const ChatPause&) = delete;
  ChatPause& operator=(const ChatPause&) = delete;
};

// The presses since the last polling point taken, and the actions run.
void runPressedKeys() {
  std::vector<HotKey> presses = platform.console->takeHotKeyPresses();
  if (presses.empty() && hotKeys.waiting.empty()) return;
  for (HotKey key : presses) {
    if (hotKeys.running[slot(key)])
      hotKeys.held[slot(key)] = true;
    else
      hotKeys.waiting.push_back(key);
  }
  HotKey key;
  while (takeRunnable(key)) runAction(key);
}

}  // namespace

void pollingPoint() {
  // Every output passes here: without a keyboard no key is ever pressed, and with
  // none waiting nothing is to run.
  if (platform.console && (!hotKeys.waiting.empty() || platform.console->hasKeyboard()))
    runPressedKeys();
}

void forceOff() {
  LocalConsole& console = *platform.console;
  double minutesLeft = std::floor(secondsLeft() / 60);
  console.write("Minutes till user forced off? [" + numberText(minutesLeft) + " ] ");
  std::string answer = readKeyboardLine();
  if (answer.empty()) return;
  double minutes = leadingNumber(answer);
  printLine("YOU MUST BE OFF in" + numberText(minutes) + " minutes!");
  printLine("Please complete what you are doing within that time");
  // Set after the two lines, whose own time checks still use the old time left. Inside
  // a chat the minutes count from the chat's end, like the rest of the caller's time.
  setSecondsLeft(minutes * 60);
  timeLimit.setBySysop = true;
  if (timeLimit.warnMinutes < 5) timeLimit.warnMinutes = 5;
  armTimeWarning();
  printLine("");
  inputState.lineBuffer.clear();
  inputState.typeAhead.clear();
}

void toggleSnoop() {
  if (callerRecord.localMode) return;
  LocalConsole& console = *platform.console;
  if (!callerRecord.snoop) {
    console.moveCursor(24, 1);
    console.hideCursor();
    console.write("SNOOP ON");
    console.newLine();
    drawStatusLine();
    callerRecord.snoop = true;
  } else {
    console.hideCursor();
    callerRecord.snoop = false;
    // Nothing the caller is shown is mirrored from now on: the local screen is cleared.
    console.write("\x0c");
  }
}

void sysopChat() {
  if (!callerConnected()) return;
  std::string savedText = lastText();
  {
    // The chat's length is added to the caller's time.
    ChatPause pause;
    writeText("", true);
    writeText("", true);
    platform.console->write("SysOp - Hit ESC to exit chat mode");
    platform.console->newLine();
    writeText("Yo!  This is " + doorConfig.sysopFirstName + ",", true);
    chatLoop();
  }
  inputState.inactivityDeadline = doorTime() + 240;
  writeText("", true);
  inputState.lineBuffer.clear();
  writeText("Chat mode terminated", true);
  writeText(savedText, true);
}

void resetHotKeys() { hotKeys = HotKeyState{}; }

}  // namespace zaq
