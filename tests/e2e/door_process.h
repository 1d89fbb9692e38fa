// The built zaqreader run as a BBS runs it: in a door directory of its own, with a
// pseudo-terminal as the caller's line (DOOR.DEF names the line by its path) and this
// test as the caller on the other side, reading the door's bytes and typing answers.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/door_directory.h"

namespace zaq::e2e {

// Text file contents with CR LF line ends.
std::string dosLines(const std::vector<std::string>& lines);

// The door's prompts as the caller sees them: the title's and every page's, and the menu's.
inline const std::string continuePrompt = "PRESS (C)ONTINUE OR (Q)UIT";
inline const std::string choicePrompt = " SELECT A NUMBER ->";
// What the caller sees last of a call that returns to the tests' board.
inline const std::string farewell = "Returning to TEST BBS";

// The tests' DOOR.DEF: sysop Pat Jones, board TEST BBS, node 2, 30 minutes.
std::string doorDef(const std::string& dropFile, const std::string& line);

// What a door without a sysop screen wrote on standard error after its note of a
// DOOR.DEF that ends after three items (a set-up failure, logged to ERRORS.DOR), which
// is checked to be the first line.
std::string afterShortDoorDefNote(const std::string& said);

// "PREFIX LINE 1" to "PREFIX LINE count".
std::vector<std::string> numberedLines(const std::string& prefix, int count);

// A PCBoard DOOR.SYS for an 8-bit colour caller of that name and speed.
std::string pcboardDropFile(const std::string& name, const std::string& speed);

class CallerLine {
 public:
  CallerLine();  // opens the pseudo-terminal
  ~CallerLine();
  const std::string& devicePath() const { return devicePath_; }
  int deviceFd() const { return slave_; }  // the door's side, to set as a BBS would

  // Reads until `text` has arrived after the text of the last successful wait (true),
  // or `seconds` have passed (false).
  bool waitFor(const std::string& text, double seconds = 10);
  // As waitFor, for whichever of the texts comes first: its index, or -1.
  int waitForAny(const std::vector<std::string>& texts, double seconds = 10);
  // Takes no more than `bytes` bytes from the door in all; waits then fail.
  void stopReceivingAfter(std::size_t bytes) { receiveLimit_ = bytes; }
  void type(const std::string& bytes);
  // One write of as much of bytes as the line takes now; how much that was.
  std::size_t typeWhatFits(const std::string& bytes);
  void hangUp();  // closes the caller's side: the carrier drops
  // Suspends output on the line, as a terminal holding flow control does: the door's
  // sends find no room and stall.
  void stopAcceptingBytes();
  // The line's settings as the door leaves them, and whether any other user may open it.
  termios settings() const;
  void openToEveryone();
  // Everything received so far.
  const std::string& received() const { return received_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string devicePath_;
  std::string received_;
  std::size_t consumed_ = 0;
  std::size_t receiveLimit_ = std::string::npos;
};

// Where a door's standard streams go (relative paths in the door directory).
struct DoorStreams {
  std::string standardIo = "/dev/null";
  std::string standardError;  // empty: the test's own
};

// How a BBS host starts the door, where it differs from the plain start.
struct HostStart {
  std::filesystem::path workingDirectory;  // empty: the door directory
  int passedFd = -1;                       // a descriptor of the test's handed to the door...
  int passedAs = -1;                       // ...under this number
  // A folder the door must do without: an empty file system mounted over it in a mount
  // namespace of the door's own (see hideFolderRefusal).
  std::filesystem::path hiddenFolder;
};

// glibc's folder of iconv modules (gconv) on this machine, or an empty path.
std::filesystem::path gconvFolder();
// Why this machine does not let a door run with `folder` hidden (no mount namespaces,
// no right to mount), or empty when it does; tried in a child process, which checks
// that iconv then finds no IBM437 module.
std::string hideFolderRefusal(const std::filesystem::path& folder);

// The caller's side of an ordinary call from the title's prompt on: menu, bulletin 1
// (three lines, "HEADLINE LINE 3" last), its last page's prompt, the menu again, 20, and
// the farewell; each step asserted.
void answerTitleReadHeadlinesAndReturn(CallerLine& caller);
// The same from the start of the call: the title's prompt first.
void readHeadlinesAndReturn(CallerLine& caller);

// DOOR.DEF naming the caller's pseudo-terminal as the line and a PCBoard DOOR.SYS for
// JOHN SMITH at 2400 bps.
void prepareCall(const DoorDirectory& directory, const CallerLine& caller);

class DoorProcess {
 public:
  // Starts zaqreader in `directory` with the command-line arguments, standard input
  // and output on /dev/null (a door without a sysop terminal) or on the file of that
  // path, standard error the test's own or the file of that path (relative paths in
  // the door directory).
  // Run as root, the door can be made to run as user nobody, whom permissions bind.
  enum class User { Same, Nobody };
  DoorProcess(const DoorDirectory& directory, const std::vector<std::string>& arguments,
              User user = User::Same, const DoorStreams& streams = {}, const HostStart& host = {});
  ~DoorProcess();
  void signal(int signalNumber);
  pid_t pid() const { return pid_; }
  // Waits for the end; the exit status, or -1 when it did not end in time (it is killed).
  int waitForExit(double seconds = 10);
  bool running();
  // A figure of /proc/PID/status in KiB ("VmRSS", "VmHWM"), or -1.
  long memoryKiB(const std::string& field);

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

std::string zaqreaderPath();

}  // namespace zaq::e2e
