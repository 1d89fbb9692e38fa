/*
 * Runs a program in a detached tmux session and drives it through tmux commands, each a shell
 * command line started with popen. The constructor names a private server socket and a status
 * file; the other methods reach the session through that socket. The program's exit status comes
 * back through the file, which waitForExit polls, and waitForScreen polls captured screens in the
 * same way.
 */
#include "e2e/tmux_session.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zaq::e2e {

namespace {
// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

std::string run(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  std::size_t got;
  while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    output.append(buffer.data(), got);
  pclose(pipe);
  return output;
}

std::atomic<int> sessionCount{0};
}  // namespace

bool tmuxAvailable() { return system("command -v tmux >/dev/null 2>&1") == 0; }

TmuxSession::TmuxSession(const std::string& directory, const std::string& command, int columns,
                         int rows) {
  int number = sessionCount++;
  socket_ = "zaq-e2e-" + std::to_string(getpid()) + "-" + std::to_string(number);
  statusFile_ = (std::filesystem::temp_directory_path() / (socket_ + ".status")).string();
  // A file left by an earlier process with the same number would be read as this command's status.
  std::filesystem::remove(statusFile_);
  // The command goes in unquoted, so it may hold shell syntax of its own. A failed cd skips it and
  // leaves its own status in the file.
  std::string script =
      "cd " + shellQuoted(directory) + " && " + command + "; echo $? > " + shellQuoted(statusFile_);
  // Quoted twice because two shells read it: the one popen starts and the one inside tmux. The
  // empty configuration keeps the user's tmux settings out.
  tmux("-f /dev/null new-session -d -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
       " -s door " + shellQuoted("sh -c " + shellQuoted(script)));
}

TmuxSession::~TmuxSession() {
  tmux("kill-server");
  std::filesystem::remove(statusFile_);
}

std::string TmuxSession::tmux(const std::string& arguments) {
  return run("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
  std::string arguments = "send-keys -t door";
  for (const auto& key : keys) arguments += " " + shellQuoted(key);
  tmux(arguments);
}

std::string TmuxSession::screen() { return tmux("capture-pane -p -t door"); }

void TmuxSession::resize(int columns, int rows) {
  tmux("resize-window -t door -x " + std::to_string(columns) + " -y " + std::to_string(rows));
}

void TmuxSession::wipeScreen() {
  tmux("send-keys -R -t door");
  tmux("clear-history -t door");
}

std::string TmuxSession::screenWithColours() { return tmux("capture-pane -p -e -t door"); }

bool TmuxSession::waitForScreen(const std::string& text, double seconds) {
  auto start = std::chrono::steady_clock::now();
  // The screen is looked at before the clock, so even a zero time-out gets one look.
  while (screen().find(text) == std::string::npos) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

int TmuxSession::waitForExit(double seconds) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::ifstream status(statusFile_);
    int code = -1;
    // The shell creates the file before echo fills it; reading a number from the empty file fails
    // and the loop polls on.
    if (status >> code) return code;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds)
      return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace zaq::e2e
