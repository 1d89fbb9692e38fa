// The caller's screen: how many rows and columns the caller's terminal has, and where
// the door learned it. One record for the call. Whatever fills the caller's screen (the
// plain pager with --screen, the news view) calls updateCallerScreen at the start of
// each page and lays the page out by callerScreen.size, so that a resize in the middle
// of a call shows at the next page and the page being shown stays as it is.
#pragma once

#include <bitset>
#include <optional>

#include "core/door_state.h"
#include "core/screen_size.h"

namespace zaq {

struct CallerScreen {
  ScreenSize size;  // 24 rows of 80 columns until a source says otherwise
  ScreenSource source = ScreenSource::Default;
  bool logged = false;            // the size in use is in the call log
  std::bitset<8> nonsenseLogged;  // by ScreenSource: its nonsense is in the call log
  // LINES and COLUMNS, read at the first update of the call: the host sets them before
  // the door starts and nothing in the door changes them, so every page asks no more.
  bool environmentRead = false;
  std::optional<ScreenSize> environmentSize;
};

extern CallerScreen callerScreen;

// Takes the first sane size of: --screen ROWSxCOLUMNS, the line's report (the telnet
// client's NAWS, or the size of the terminal the line is), LINES and COLUMNS, DOOR.SYS
// line 21 (rows), else 24x80. A local call, on the sysop's PC screen, is 24x80 unless
// --screen gives a size. A source's size outside 20 to 255 rows or 40 to 255 columns is
// passed over, and said in the call log once per call; for a remote caller the size in
// use is logged with its source, at the start and whenever it changes.
void updateCallerScreen();

// Whether the plain pager fills the caller's rows, its prompt on the last one: only when
// the sysop gives --screen (auto included); otherwise its page is the 24-row one.
inline bool pagerFillsScreen() { return doorConfig.screen != ScreenSetting::None; }

// The first column of a text `width` columns wide, centred on the caller's screen.
int centredColumn(int width);

}  // namespace zaq
