// A local time written out, in each form the two programs use: one formatter, so that
// the call log, the title screen, ERRORS.DOR, zaqnews's messages and the bulletins' dates
// cannot drift apart.
#pragma once

#include <string>

#include "core/clock.h"

namespace zaq {

enum class WallTimeForm {
  DosDate,   // "12-25-2026": the title screen and ERRORS.DOR, as DOS wrote dates
  Clock,     // "15:05:02": the same, and the sysop's status line
  LogStamp,  // "2026-12-25T15:05:02": the call log
  Minute,    // "2026-12-25 15:05": zaqnews's messages
  Bulletin,  // "Fri 25 Dec 2026 15:05": the bulletins' dates (no day of a month out of range)
};

std::string wallTimeText(const WallTime& time, WallTimeForm form);

}  // namespace zaq
