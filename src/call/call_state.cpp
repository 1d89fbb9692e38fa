#include "call/call_state.h"

#include "core/door_state.h"
#include "files/call_log.h"
#include "files/open_files.h"
#include "files/sysop_notes.h"
#include "platform/end_signals.h"
#include "reader/news_marks.h"
#include "reader/news_view.h"
#include "reader/reader.h"
#include "setup/door_def.h"
#include "sysop/hot_keys.h"
#include "sysop/time_limit.h"
#include "term/caller_charset.h"
#include "term/caller_screen.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"

namespace zaq {

void resetCallState() {
  doorConfig = DoorConfig{};
  callerRecord = CallerRecord{};
  forgetDoorDefFile();
  setupStage = SetupStage::None;
  endSignal = 0;
  openFiles.bulletinFile.reset();
  openFiles.dropFile.reset();
  callLog = CallLog{};
  resetSysopNotes();
  terminalState = TerminalState{};
  setLastText("");
  callerCharset = CallerCharset{};
  callerScreen = CallerScreen{};
  inputState = InputState{};
  timeLimit = TimeLimit{};
  timeLimitChanged();
  resetHotKeys();
  readerState = ReaderState{};
  newsViewState = NewsViewState{};
  newsMarksState = NewsMarksState{};
}

}  // namespace zaq
