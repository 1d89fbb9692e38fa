// The built door started the ways today's BBS hosts start a native door: standard
// input and output on a pseudo-terminal whose settings are all zero; the caller's
// telnet socket inherited as a descriptor with standard input and output on
// /dev/null, named by DOOR32.SYS or by --line SOCKET:N; two nodes at once in one door
// directory, each with its own drop file; a door started in the host's directory
// with --door-dir; and the options' own answers (--help, --version, misuse).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "e2e/door_process.h"
#include "e2e/telnet_caller.h"
#include "e2e/tmux_session.h"

namespace zaq::e2e {
namespace {

constexpr unsigned char WILL = 251, NOP = 241, echoOption = 1;

// A DOOR32.SYS as hosts write it: comm type, handle, speed, the caller, 60 minutes
// left, ANSI, node 1; LF line ends.
std::string door32DropFile(int commType, int handle, const std::string& realName) {
  return std::to_string(commType) + "\n" + std::to_string(handle) + "\n38400\nTest BBS 1.0\n7\n" +
         realName + "\nhandle\n100\n60\n1\n1\n";
}

// Synchronet's Standard I/O and WWIV write comm type 0 (and Synchronet handle -1) in
// their DOOR32.SYS although the caller is on the door's standard input and output;
// with the line STDIO the call is remote all the same.
TEST(HostStart, StandardIoOnAPseudoTerminalWithAllSettingsZero) {
  struct Case {
    const char* host;
    int commType, handle;
    const char* doorDefLine;
    std::vector<std::string> arguments;
  } cases[] = {
      {"telnet comm type", 2, 0, "COM0", {"--line=STDIO", "--drop-file", "door32.sys", "1"}},
      {"Synchronet Standard I/O",
       0,
       -1,
       "COM0",
       {"--line", "STDIO", "--drop-file", "door32.sys", "1"}},
      {"WWIV, line in DOOR.DEF", 0, 0, "STDIO", {"--drop-file", "door32.sys", "1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    DoorDirectory directory;
    directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
    directory.write("DOOR.DEF", doorDef("unused.sys", c.doorDefLine));
    directory.write("door32.sys", door32DropFile(c.commType, c.handle, "John Smith"));
    CallerLine caller;
    termios zero{};
    int terminal = open(caller.devicePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_EQ(tcsetattr(terminal, TCSANOW, &zero), 0);
    close(terminal);

    DoorStreams onTerminal;
    onTerminal.standardIo = caller.devicePath();
    DoorProcess door(directory, c.arguments, DoorProcess::User::Same, onTerminal);
    readHeadlinesAndReturn(caller);
    EXPECT_NE(caller.received().find("\x1b[37;44;1m"),
              std::string::npos);  // DOOR32.SYS emulation 1: colour
    EXPECT_EQ(door.waitForExit(), 0);
    termios after = caller.settings();
    EXPECT_EQ(after.c_iflag | after.c_oflag | after.c_lflag, 0u);  // the door's raw mode is undone
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
    EXPECT_NE(directory.read("ZAQREAD.LOG").find("remote on line STDIO at 38400 bps"),
              std::string::npos)
        << directory.read("ZAQREAD.LOG");
  }
}

// The host's end of a telnet connection: it has accepted the caller.
struct AcceptedCall {
  AcceptedCall() {
    int listening = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listening, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listening, 1) != 0 ||
        getsockname(listening, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("no loopback socket");
    caller = std::make_unique<TelnetCaller>(ntohs(address.sin_port));
    hostSide = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
    close(listening);
  }
  ~AcceptedCall() {
    if (hostSide >= 0) close(hostSide);
  }
  std::unique_ptr<TelnetCaller> caller;
  int hostSide = -1;
};

TEST(HostStart, CallersSocketInheritedAsADescriptor) {
  struct Case {
    const char* how;
    std::vector<std::string> arguments;
    bool hangUpAtTheMenu;  // else the caller returns to the BBS
  } cases[] = {
      {"DOOR32.SYS and --line DOOR32", {"--drop-file=door32.sys", "--line", "DOOR32"}, false},
      {"--line SOCKET:7", {"--line=SOCKET:7", "--drop-file", "door.sys"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    DoorDirectory directory;
    directory.write("HEADLINE.ZAQ",
                    dosLines({"HEADLINE LINE 1", "BYTE \xff ON THE WIRE", "HEADLINE LINE 3"}));
    directory.write("DOOR.DEF", doorDef("unused.sys", "COM0"));
    directory.write("door32.sys", door32DropFile(2, 7, "John Smith"));
    directory.write("door.sys", pcboardDropFile("JOHN SMITH", "38400"));
    AcceptedCall call;
    TelnetCaller& caller = *call.caller;
    HostStart passingTheSocket;
    passingTheSocket.passedFd = call.hostSide;
    passingTheSocket.passedAs = 7;
    DoorProcess door(directory, c.arguments, DoorProcess::User::Same, {}, passingTheSocket);
    close(call.hostSide);  // the door holds the only host end now
    call.hostSide = -1;

    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.shown();
    caller.send(iac(NOP) + "C\r\n");  // a command is no key
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.shown();
    caller.send("1\r\n");
    ASSERT_TRUE(caller.waitFor("HEADLINE LINE 3")) << caller.shown();
    EXPECT_NE(caller.wire().find("BYTE \xff\xff ON"),
              std::string::npos);  // 255 doubled on the wire
    EXPECT_NE(caller.commands().find(iac(WILL, echoOption)), std::string::npos);
    ASSERT_TRUE(caller.waitFor(continuePrompt)) << caller.shown();  // the bulletin's last page
    caller.send("C\r\n");
    ASSERT_TRUE(caller.waitFor(choicePrompt)) << caller.shown();
    if (c.hangUpAtTheMenu) {
      caller.hangUp(true);  // a reset: the carrier is lost
    } else {
      caller.send("20\r\n");
      ASSERT_TRUE(caller.waitFor(farewell)) << caller.shown();
      EXPECT_TRUE(caller.waitForHangUp());
    }
    EXPECT_EQ(door.waitForExit(), 0);
    EXPECT_FALSE(directory.exists("ERRORS.DOR"));
  }
}

TEST(HostStart, TwoNodesAtOnceInOneDoorDirectoryEachShowItsOwnCaller) {
  if (!tmuxAvailable()) GTEST_SKIP() << "tmux missing";
  DoorDirectory directory;
  directory.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
  directory.write("DOOR.DEF", doorDef("/nowhere/DOOR.SYS", "COM0"));
  std::filesystem::create_directories(directory.path() / "node1");
  std::filesystem::create_directories(directory.path() / "node2");
  directory.write("node1/DOOR.SYS", pcboardDropFile("JOHN SMITH", "38400"));
  directory.write("node2/door.sys", pcboardDropFile("MARY JONES", "38400"));
  CallerLine callers[2];
  std::unique_ptr<TmuxSession> sessions[2];
  for (int node = 0; node < 2; ++node) {
    // The drop file by an absolute path written in upper case, as a host's macro gives it.
    std::string dropFile =
        (directory.path() / ("node" + std::to_string(node + 1)) / "DOOR.SYS").string();
    sessions[node] = std::make_unique<TmuxSession>(
        directory.path().string(), zaqreaderPath() + " " + std::to_string(node + 1) +
                                       " --drop-file " + dropFile + " --line " +
                                       callers[node].devicePath());
  }
  const char* names[2] = {"John Smith * [F8]", "Mary Jones * [F8]"};
  for (int node = 0; node < 2; ++node) {
    ASSERT_TRUE(callers[node].waitFor(continuePrompt)) << callers[node].received();
    ASSERT_TRUE(sessions[node]->waitForScreen(names[node])) << sessions[node]->screen();
  }
  for (int node = 0; node < 2; ++node) {
    answerTitleReadHeadlinesAndReturn(callers[node]);
    EXPECT_EQ(sessions[node]->waitForExit(), 0) << sessions[node]->screen();
  }
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));
}

TEST(HostStart, DoorDirectoryGivenByTheHost) {
  DoorDirectory door, host;  // the host starts the door in its own directory
  door.write("HEADLINE.ZAQ", dosLines(numberedLines("HEADLINE", 3)));
  CallerLine caller;
  door.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
  std::filesystem::create_directories(host.path() / "temp" / "2");
  host.write("temp/2/door.sys", pcboardDropFile("JOHN SMITH", "38400"));
  // A relative drop file is the host's: it is read from the host's directory.
  HostStart inTheHostsDirectory;
  inTheHostsDirectory.workingDirectory = host.path();
  DoorProcess process(door,
                      {"2", "--door-dir", door.path().string(), "--drop-file=temp/2/DOOR.SYS"},
                      DoorProcess::User::Same, {}, inTheHostsDirectory);
  readHeadlinesAndReturn(caller);
  EXPECT_EQ(process.waitForExit(), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(host.path()), {}),
            1);  // nothing made there
}

// Runs the door through the shell in `directory` (with `redirections` of its own),
// standard output and error kept outside it.
struct ShellRun {
  int status;
  std::string out, err;
};
ShellRun runDoor(const DoorDirectory& directory, const std::string& arguments,
                 const std::string& redirections = "") {
  DoorDirectory outputs;
  std::string out = (outputs.path() / "out").string(), err = (outputs.path() / "err").string();
  std::string command = "cd '" + directory.path().string() + "' && " + zaqreaderPath() + " " +
                        arguments + " " + redirections + " </dev/null >'" + out + "' 2>'" + err +
                        "'";
  int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, outputs.read("out"), outputs.read("err")};
}

TEST(HostStart, OptionsAnsweredWithoutACall) {
  struct Case {
    std::string arguments;
    int status;
    std::string out, err;  // what the output begins with, or what the error line holds
  } cases[] = {
      {"--help", 0, "Usage: zaqreader [OPTION]... [node] [/C[=speed]]\n", ""},
      {"-h", 0, "Usage: zaqreader [OPTION]... [node] [/C[=speed]]\n", ""},
      {"2 /C --version", 0, "zaqreader (ZAQ Reader) ", ""},
      {"--bogus 2", 2, "", "zaqreader: unknown option --bogus"},
      {"2 --line", 2, "", "zaqreader: option --line needs a value"},
      {"--drop-file= 2", 2, "", "zaqreader: option --drop-file needs a value"},
      {"--help=yes", 2, "", "zaqreader: option --help takes no value"},
      {"--door-dir /nonexistent/door", 2, "",
       "zaqreader: --door-dir /nonexistent/door: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    DoorDirectory empty;
    ShellRun run = runDoor(empty, c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out.compare(0, c.out.size(), c.out), 0) << run.out;
    if (c.err.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.err.find(c.err), 0u) << run.err;
      EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(empty.path()), {}),
              0);  // no call, no file
  }
}

TEST(HostStart, ALineOnADescriptorThatCannotServeSaysWhy) {
  DoorDirectory directory;
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "SOCKET:9"));
  directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "38400"));
  ShellRun notOpen = runDoor(directory, "");
  EXPECT_EQ(notOpen.status, 0);
  // Said once, with the set-up failure it causes.
  EXPECT_EQ(notOpen.err,
            "zaqreader: ERRROR WITH RBBS's MESSAGE FILE DOOR.SYS (failure 64: line SOCKET:9: "
            "descriptor 9 is not open)\n");
  // The numbers just above standard error, where the door's own pipe and drop file
  // would stand if it kept them low.
  for (int fd : {3, 4, 5, 6}) {
    const std::string name = "SOCKET:" + std::to_string(fd);
    ShellRun lowNumber =
        runDoor(directory, "--line " + name, "3<&- 4<&- 5<&- 6<&-");  // none of the test's
    EXPECT_NE(
        lowNumber.err.find("line " + name + ": descriptor " + std::to_string(fd) + " is not open"),
        std::string::npos)
        << lowNumber.err;
  }
  ShellRun aFile = runDoor(directory, "", "9<DOOR.DEF");
  EXPECT_NE(aFile.err.find("descriptor 9 is a file, neither a socket nor a terminal"),
            std::string::npos)
      << aFile.err;
  EXPECT_FALSE(directory.exists("ERRORS.DOR"));  // a set-up failure: the caller is handed back
}

// A DOOR32.SYS whose comm type is 0, empty or no number makes the call local, and the
// note and the log say so by the comm type, not by a speed the door put there.
TEST(HostStart, ALocalCommTypeIsNamedAsTheCause) {
  struct Case {
    std::string commType, cause;
  } cases[] = {
      {"0", "DOOR32.SYS comm type 0 means a local call"},
      {"", "DOOR32.SYS comm type \"\" is not a number and means a local call"},
      {"telnet", "DOOR32.SYS comm type \"telnet\" is not a number and means a local call"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commType);
    DoorDirectory directory;
    directory.write("DOOR.DEF", doorDef("unused.sys", "COM0"));
    directory.write(
        "door32.sys",
        c.commType + "\n7\n38400\nTest BBS 1.0\n7\nJohn Smith\nhandle\n100\n60\n1\n1\n");
    ShellRun run = runDoor(directory, "--drop-file door32.sys --line DOOR32");
    EXPECT_EQ(run.err, "zaqreader: the call is local (line DOOR32, " + c.cause +
                           ") but the door has no sysop terminal: it ended\n");
    EXPECT_NE(directory.read("ZAQREAD.LOG").find("(DOOR32.SYS), local (" + c.cause + ")\n"),
              std::string::npos)
        << directory.read("ZAQREAD.LOG");
  }
}

// A host template such as "--line %f" names the drop file as the line: it is neither
// written nor read, and the failure says what the path is.
TEST(HostStart, ALinePathThatIsNoTerminalIsLeftAlone) {
  DoorDirectory directory;
  directory.write("DOOR.DEF", doorDef("unused.sys", "COM0"));
  const std::string dropFile = pcboardDropFile("JOHN SMITH", "38400");
  directory.write("DOOR.SYS", dropFile);
  mkfifo((directory.path() / "FIFO").c_str(), 0600);
  struct Case {
    std::string line, what;
  } cases[] = {
      {(directory.path() / "DOOR.SYS").string(), "is a regular file, not a terminal"},
      {(directory.path() / "FIFO").string(), "is a FIFO, not a terminal"},
      {"/dev/null", "is a device, not a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ShellRun run = runDoor(directory, "--drop-file DOOR.SYS --line " + c.line);
    EXPECT_NE(run.err.find("failure 64: cannot open line " + c.line + ": " + c.what),
              std::string::npos)
        << run.err;
    EXPECT_EQ(directory.read("DOOR.SYS"), dropFile);
  }
}

}  // namespace
}  // namespace zaq::e2e
