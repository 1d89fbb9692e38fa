// A real terminal for end-to-end tests: a program run inside a detached tmux session of
// 80 by 25 on a tmux server of the test's own, typed at with send-keys and read back
// with capture-pane.
#pragma once

#include <string>
#include <vector>

namespace zaq::e2e {

bool tmuxAvailable();

class TmuxSession {
 public:
  // Runs `command` through sh in `directory` on a terminal of that size. When it
  // ends, its exit status is kept.
  TmuxSession(const std::string& directory, const std::string& command, int columns = 80,
              int rows = 25);
  ~TmuxSession();

  void sendKeys(const std::vector<std::string>& keys);  // tmux key names or literal text
  std::string screen();                                 // the visible screen, one line per row
  std::string screenWithColours();                      // the same with escape sequences
  bool waitForScreen(const std::string& text, double seconds = 10);
  void resize(int columns, int rows);  // as a sysop resizing the terminal's window
  void wipeScreen();                   // blanks the screen behind the program's back
  // The command's exit status once it has ended, or -1 when it has not ended in time.
  int waitForExit(double seconds = 10);

 private:
  std::string tmux(const std::string& arguments);
  std::string socket_;
  std::string statusFile_;
};

}  // namespace zaq::e2e
