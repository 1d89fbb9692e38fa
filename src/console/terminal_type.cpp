#include "console/terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace zaq {

bool terminalTypeKnown() {
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK) return false;
  del_curterm(cur_term);
  return true;
}

}  // namespace zaq
