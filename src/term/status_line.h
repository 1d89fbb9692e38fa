// The sysop's status line on row 25 of the local screen, and proper-casing of names.
#pragma once

#include <string>

namespace zaq {

void drawStatusLine();
void properCase(std::string& text);

}  // namespace zaq
