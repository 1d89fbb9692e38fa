/*
 * Runs the built door as a child process and plays the caller at the other end of a
 * pseudo-terminal. A test writes the door's files, with the terminal's slave path in DOOR.DEF, and
 * only then starts the process, which changes user, folder and descriptors between fork and exec.
 * The caller's side gathers what arrives at the master in one growing buffer and searches it from
 * a mark that moves past each match, so successive waits follow the order of the conversation. The
 * process side keeps a pid and an exit status, and reaps the child once.
 */
#include "e2e/door_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace zaq::e2e {

namespace {
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A copy of the door in a directory everyone may enter: the build tree may lie inside
// a home that user nobody cannot reach. Made once per test program, removed at its end.
class DoorCopyForEveryone {
 public:
  DoorCopyForEveryone() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zaqbin-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    directory_ = pattern;
    // mkdtemp leaves the folder open to its owner alone. The execute bit lets others reach the
    // copy by its name, though not list the folder.
    std::filesystem::permissions(directory_, std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    path_ = (directory_ / "zaqreader").string();
    std::filesystem::copy_file(ZAQREADER_PATH, path_);
    chmod(path_.c_str(), 0755);
  }
  ~DoorCopyForEveryone() {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::filesystem::path directory_;
  std::string path_;
};

// In a mount namespace of this process's own, an empty file system over the folder;
// errno tells why when it fails.
bool hideFolder(const std::filesystem::path& folder) {
  // The order matters: the mounts are made private before the tmpfs goes on, or it could spread to
  // the namespace this one was copied from. The chain stops at the first failure, which keeps that
  // call's errno.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("none", folder.c_str(), "tmpfs", MS_RDONLY, "size=4k") == 0;
}

// Only a test run by root can change user, so otherwise the build itself is used. The copy is made
// at the first call that needs it.
const std::string& doorPathFor(DoorProcess::User user) {
  static const std::string ownBuild = ZAQREADER_PATH;
  if (user != DoorProcess::User::Nobody || getuid() != 0) return ownBuild;
  static const DoorCopyForEveryone copy;
  return copy.path();
}
}  // namespace

std::string zaqreaderPath() { return ZAQREADER_PATH; }

std::filesystem::path gconvFolder() {
  for (const char* libraries :
       {"/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
    std::filesystem::path folder = std::filesystem::path(libraries) / "gconv";
    if (std::filesystem::exists(folder / "gconv-modules")) return folder;
  }
  return {};
}

// Tries the hiding in a forked child, since a changed mount namespace would stay with the test
// program. An empty result means that the folder can be hidden and that iconv then no longer finds
// the code page; otherwise the text is the reason.
std::string hideFolderRefusal(const std::filesystem::path& folder) {
  int answer[2];
  if (pipe(answer) != 0) return "no pipe";
  pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(answer[0]);
    std::string said;
    if (!hideFolder(folder)) {
      said = std::string("mount namespace or mount refused: ") + std::strerror(errno);
    } else if (iconv_t converter = iconv_open("UTF-32LE", "IBM437");
               converter != reinterpret_cast<iconv_t>(-1)) {
      iconv_close(converter);
      said = "iconv still finds IBM437 with " + folder.string() + " hidden";
    }
    if (!said.empty() && write(answer[1], said.data(), said.size()) < 0) _exit(1);
    _exit(0);
  }
  // While the parent held its own writing end, the read below would never see the end of the pipe.
  close(answer[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = read(answer[0], buffer, sizeof buffer)) > 0;)
    said.append(buffer, static_cast<std::size_t>(got));
  close(answer[0]);
  waitpid(child, nullptr, 0);
  return said;
}

// The indexes count from 0, so the name at 9 is the tenth line of the file. Unset lines are still
// written, empty, to keep the others in place.
std::string pcboardDropFile(const std::string& name, const std::string& speed) {
  std::vector<std::string> lines(31, "");
  lines[1] = speed;
  lines[2] = "8";
  lines[9] = name;
  lines[19] = "GR";
  return dosLines(lines);
}

std::string dosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string doorDef(const std::string& dropFile, const std::string& line) {
  return dosLines({"Pat", "Jones", dropFile, line, "TEST BBS", "2", "30"});
}

// Checks the first line of the output and returns what follows it, or an empty string when there
// is no newline. The size is compared first because the subtraction is unsigned and would wrap for
// a note shorter than the cause.
std::string afterShortDoorDefNote(const std::string& said) {
  const std::string cause = " (failure 62: DOOR.DEF ends before item 4 (line); it needs 7 items)\n";
  std::size_t end = said.find('\n');
  std::string note = said.substr(0, end == std::string::npos ? said.size() : end + 1);
  EXPECT_EQ(note.rfind("zaqreader: Error > 62 File >ZAQ Reader Date >", 0), 0u) << said;
  EXPECT_TRUE(note.size() > cause.size() && note.substr(note.size() - cause.size()) == cause)
      << said;
  return said.substr(note.size());
}

std::vector<std::string> numberedLines(const std::string& prefix, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + " LINE " + std::to_string(i));
  return lines;
}

CallerLine::CallerLine() {
  if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0)
    throw std::runtime_error("openpty");
  devicePath_ = ttyname(slave_);
  // Raw mode turns off echo and the translation of line ends, so both sides see the bytes exactly
  // as written.
  termios raw{};
  tcgetattr(slave_, &raw);
  cfmakeraw(&raw);
  tcsetattr(slave_, TCSANOW, &raw);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The door must not inherit the caller's side, or hanging up would not drop carrier.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

CallerLine::~CallerLine() {
  if (master_ >= 0) close(master_);
  if (slave_ >= 0) close(slave_);
}

bool CallerLine::waitFor(const std::string& text, double seconds) {
  return waitForAny({text}, seconds) == 0;
}

// Returns the index of the text that appears earliest after the mark, not the first in the list:
// with "AB" unread, {"B", "A"} gives 1 and leaves "B" for the next wait. Equal positions go to the
// lower index. The result is -1 on timeout, after hanging up, or when the receive limit is
// reached.
int CallerLine::waitForAny(const std::vector<std::string>& texts, double seconds) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::size_t first = std::string::npos;
    int which = -1;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      std::size_t at = received_.find(texts[i], consumed_);
      if (at < first) {
        first = at;
        which = static_cast<int>(i);
      }
    }
    if (which >= 0) {
      consumed_ = first + texts[which].size();
      return which;
    }
    double left = seconds - secondsSince(start);
    // Checked after the search, so text that has already arrived is still found with no time left
    // or the line hung up.
    if (left <= 0 || master_ < 0 || received_.size() >= receiveLimit_) return -1;
    pollfd ready{master_, POLLIN, 0};
    // The added millisecond keeps a remainder such as 0.0004 s from becoming a poll of 0 that
    // spins.
    if (poll(&ready, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    char buffer[4096];
    std::size_t room = std::min(sizeof buffer, receiveLimit_ - received_.size());
    ssize_t got = ::read(master_, buffer, room);
    if (got > 0) {
      received_.append(buffer, static_cast<std::size_t>(got));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the door has not opened it yet
    }
  }
}

// Has no time limit: it retries until the last byte is taken, so the line must be open and
// something must be reading it.
void CallerLine::type(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (put > 0)
      done += static_cast<std::size_t>(put);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::size_t CallerLine::typeWhatFits(const std::string& bytes) {
  ssize_t put = ::write(master_, bytes.data(), bytes.size());
  return put > 0 ? static_cast<std::size_t>(put) : 0;
}

// The -1 values keep the destructor from closing the descriptors again and make later waits return
// at once.
void CallerLine::hangUp() {
  close(master_);
  master_ = -1;
  close(slave_);
  slave_ = -1;
}

// Output is suspended for the terminal itself, not for this descriptor, so what the door writes to
// the same device is held too.
void CallerLine::stopAcceptingBytes() { tcflow(slave_, TCOOFF); }

termios CallerLine::settings() const {
  termios now{};
  tcgetattr(slave_, &now);
  return now;
}

void CallerLine::openToEveryone() { fchmod(slave_, 0666); }

DoorProcess::DoorProcess(const DoorDirectory& directory, const std::vector<std::string>& arguments,
                         User user, const DoorStreams& streams, const HostStart& host) {
  const std::string& door = doorPathFor(user);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The group goes first, because after setuid the process may no longer change it. The separate
    // exit codes from 123 to 127 show through waitForExit which step failed.
    if (user == User::Nobody && getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(125);
    const std::filesystem::path& workingDirectory =
        host.workingDirectory.empty() ? directory.path() : host.workingDirectory;
    if (chdir(workingDirectory.c_str()) != 0) _exit(126);
    if (!host.hiddenFolder.empty() && !hideFolder(host.hiddenFolder)) _exit(123);
    setsid();  // no controlling terminal of the test's own
    int standardIo = open(streams.standardIo.c_str(), O_RDWR | O_NOCTTY);
    if (standardIo < 0) _exit(124);
    dup2(standardIo, 0);
    dup2(standardIo, 1);
    if (host.passedFd >= 0) {
      // dup2 onto the same number does nothing and would leave close-on-exec set, so here the flag
      // is cleared instead.
      if (host.passedFd == host.passedAs)
        fcntl(host.passedAs, F_SETFD, 0);
      else
        dup2(host.passedFd, host.passedAs);  // the copy is inherited across exec
    }
    if (!streams.standardError.empty()) {
      int standardError =
          open(streams.standardError.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_TRUNC, 0644);
      if (standardError < 0) _exit(124);
      dup2(standardError, 2);
    }
    std::vector<std::string> args{door};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of args, which must stay unchanged until execv; the
    // list has to end with a null pointer.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
}

DoorProcess::~DoorProcess() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

// Asking running() first keeps the signal from a pid that has been reaped and may belong to
// another process.
void DoorProcess::signal(int signalNumber) {
  if (running()) kill(pid_, signalNumber);
}

// waitpid delivers the status only once, so it is stored and later calls answer from it. A death
// by signal counts as 128 plus its number, so SIGKILL gives 137.
bool DoorProcess::running() {
  if (pid_ < 0 || status_ >= 0) return false;
  int status = 0;
  pid_t done = waitpid(pid_, &status, WNOHANG);
  if (done == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

// The colon is part of the comparison, so a field doesn't match a longer name. From "VmRSS:   1234
// kB" stol skips the blanks and stops at the unit, giving 1234; -1 means that no such line was
// found.
long DoorProcess::memoryKiB(const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0)
      return std::stol(line.substr(field.size() + 1));
  return -1;
}

int DoorProcess::waitForExit(double seconds) {
  auto start = std::chrono::steady_clock::now();
  while (running()) {
    if (secondsSince(start) > seconds) {
      // A door that overstays is killed and reaped here. Clearing the pid makes running() false
      // from then on, so the destructor leaves it alone.
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      status_ = -1;
      pid_ = -1;
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

// Expects the title's prompt to be on the screen already. A failed ASSERT leaves only this
// function, and the calling test goes on unless it checks for the failure.
void answerTitleReadHeadlinesAndReturn(CallerLine& caller) {
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("1\r");
  ASSERT_TRUE(caller.waitFor("HEADLINE LINE 3")) << caller.received();
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();  // the bulletin's last page
  caller.type("C\r");
  ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.received();
  caller.type("20\r");
  ASSERT_TRUE(caller.waitFor(farewell)) << caller.received();
}

void readHeadlinesAndReturn(CallerLine& caller) {
  ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.received();
  answerTitleReadHeadlinesAndReturn(caller);
}

void prepareCall(const DoorDirectory& directory, const CallerLine& caller) {
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
}

}  // namespace zaq::e2e
