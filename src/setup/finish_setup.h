// Completing the caller's record, opening the line or going local, and the hand-off
// to the news reader.
#pragma once

namespace zaq {

void splitCallerName();
void openRemoteLink();
// Does not return: ends in the title screen, which leads to the main menu.
[[noreturn]] void finishSetup();

}  // namespace zaq
