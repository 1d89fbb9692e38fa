// zaqreader --check as a sysop runs it in a door directory: every check holds on a
// good one (exit 0); each fault is named on its own line (exit 1); the check writes
// nothing and leaves the line's settings as they were.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "e2e/door_process.h"

namespace zaq::e2e {
namespace {

const char* const bulletins[] = {"HEADLINE.ZAQ", "NEWS.ZAQ",     "LEGAL.ZAQ",   "ISSUES.ZAQ",
                                 "ENERGY.ZAQ",   "HEALTH.ZAQ",   "INSURE.ZAQ",  "INTERNTL.ZAQ",
                                 "PERSONAL.ZAQ", "REALTORS.ZAQ", "SPORTS.ZAQ",  "TECHNOL.ZAQ",
                                 "TRAVEL.ZAQ",   "TELECOM.ZAQ",  "TRENDS.ZAQ",  "BANKING.ZAQ",
                                 "WEATHER.ZAQ",  "BONUS.ZAQ",    "ADVERTIS.ZAQ"};

class SetupCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    directory.write("DOOR.DEF", doorDef("DOOR.SYS", caller.devicePath()));
    directory.write("DOOR.SYS", pcboardDropFile("JOHN SMITH", "2400"));
    for (const char* name : bulletins) directory.write(name, dosLines({"news"}));
  }
  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
      if (entry.path().filename() != "check.out") names.insert(entry.path().filename().string());
    return names;
  }
  // Runs the check; its exit status, with the lines it printed in `lines`.
  int check(std::vector<std::string>& lines, DoorProcess::User user = DoorProcess::User::Same,
            const std::vector<std::string>& arguments = {"--check", "1"}) {
    directory.write("check.out",
                    "");  // for a check run as nobody, and in a directory it may not write
    chmod((directory.path() / "check.out").c_str(), 0666);
    std::set<std::string> before = files();
    DoorProcess door(directory, arguments, user, {"check.out", ""});  // its output, and input
    int status = door.waitForExit();
    EXPECT_EQ(files(), before) << "the check created or removed a file";
    lines.clear();
    std::istringstream out(directory.read("check.out"));
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    return status;
  }
  static int problems(const std::vector<std::string>& lines) {
    int count = 0;
    for (const std::string& line : lines) count += line.rfind("PROBLEM  ", 0) == 0;
    return count;
  }
  static std::string problemLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
      if (line.rfind("PROBLEM  ", 0) == 0) text += line + "\n";
    return text;
  }
  DoorDirectory directory;
  CallerLine caller;
};

TEST_F(SetupCheck, AGoodDoorDirectory) {
  const termios found = caller.settings();
  std::vector<std::string> lines;
  EXPECT_EQ(check(lines), 0);
  ASSERT_EQ(lines.size(), 1u + 1 + 1 + 2 + 19) << problemLines(lines);
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("ok       ", 0), 0u) << line;
  EXPECT_NE(lines[1].find("caller JOHN SMITH, speed \"2400\""), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "ok       line " + caller.devicePath() + ": can be opened");
  const termios after = caller.settings();
  EXPECT_EQ(after.c_cflag, found.c_cflag);
  EXPECT_EQ(after.c_lflag, found.c_lflag);
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&found));
  EXPECT_FALSE(caller.waitFor("\r", 0.2));  // nothing was sent on the line
}

TEST_F(SetupCheck, EachFaultIsNamed) {
  int busy = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(busy, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(busy, 1), 0);
  ASSERT_EQ(getsockname(busy, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string busyPort = std::to_string(ntohs(address.sin_port));

  struct Case {
    std::string name;
    std::function<void(const DoorDirectory&)> breakIt;
    std::string named;  // in the one PROBLEM line (two for a missing DOOR.DEF)
  };
  const Case cases[] = {
      {"missing DOOR.DEF",
       [](const DoorDirectory& d) { std::filesystem::remove(d.path() / "DOOR.DEF"); },
       "DOOR.DEF: No such file or directory"},
      {"six items",
       [](const DoorDirectory& d) {
         d.write("DOOR.DEF", "Pat\r\nJones\r\nDOOR.SYS\r\nCOM0\r\nTEST BBS\r\n5\r\n");
       },
       "DOOR.DEF ends before item 7 (door minutes)"},
      {"missing drop file",
       [](const DoorDirectory& d) { std::filesystem::remove(d.path() / "DOOR.SYS"); },
       "DOOR.SYS: No such file or directory"},
      {"short drop file",
       [](const DoorDirectory& d) {
         d.write("DOOR.SYS", dosLines({"", "2400", "8"}));
       },
       "DOOR.SYS has only 3 lines; the door reads line 10"},
      {"unknown line name",
       [](const DoorDirectory& d) { d.write("DOOR.DEF", doorDef("DOOR.SYS", "COM5")); },
       "line COM5: \"COM5\" is not a line name the door knows"},
      {"missing device",
       [](const DoorDirectory& d) {
         d.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/zaq-no-such-line"));
       },
       "cannot open /dev/zaq-no-such-line for reading and writing: No such file or directory"},
      {"not a terminal",
       [](const DoorDirectory& d) { d.write("DOOR.DEF", doorDef("DOOR.SYS", "/dev/null")); },
       "/dev/null is a device, not a terminal"},
      {"port in use",
       [&busyPort](const DoorDirectory& d) {
         d.write("DOOR.DEF", doorDef("DOOR.SYS", "TELNET:" + busyPort));
       },
       "cannot listen on 127.0.0.1 port " + busyPort + ": Address already in use"},
      {"bulletin is a link to nothing",
       [](const DoorDirectory& d) {
         std::filesystem::remove(d.path() / "TELECOM.ZAQ");
         std::filesystem::create_symlink("/nonexistent/TELECOM.ZAQ", d.path() / "TELECOM.ZAQ");
       },
       "bulletin TELECOM.ZAQ: No such file or directory"},
      {"bulletin is a directory",
       [](const DoorDirectory& d) {
         std::filesystem::remove(d.path() / "BONUS.ZAQ");
         std::filesystem::create_directory(d.path() / "BONUS.ZAQ");
       },
       "bulletin BONUS.ZAQ is not a regular file"},
      {"log is a link",
       [](const DoorDirectory& d) {
         std::filesystem::create_symlink("/etc/passwd", d.path() / "ZAQREAD.LOG");
       },
       "ZAQREAD.LOG: ZAQREAD.LOG is not a regular file (a link, a directory or a device). Fix: "
       "remove it"},
      {"port out of range",
       [](const DoorDirectory& d) {
         d.write("DOOR.DEF", doorDef("DOOR.SYS", "TELNET:[::1]:65536"));
       },
       "line TELNET:[::1]:65536: \"TELNET:[::1]:65536\" needs a port from 1 to 65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ignored;
    for (const char* name : {"DOOR.DEF", "DOOR.SYS", "BONUS.ZAQ", "TELECOM.ZAQ", "ZAQREAD.LOG"})
      std::filesystem::remove_all(directory.path() / name, ignored);
    SetUp();
    c.breakIt(directory);
    std::vector<std::string> lines;
    EXPECT_EQ(check(lines), 1);
    EXPECT_EQ(problems(lines), c.name == "missing DOOR.DEF" || c.name == "six items" ? 2 : 1)
        << problemLines(lines);
    EXPECT_NE(problemLines(lines).find(c.named), std::string::npos) << problemLines(lines);
  }
  close(busy);
}

// What a call copes with is a note: the check still exits 0.
TEST_F(SetupCheck, WhatACallCopesWithIsANote) {
  const std::string wide(81, 'w'), full(80, 'f');
  struct Case {
    std::string name;
    std::function<void(const DoorDirectory&)> change;
    std::vector<std::string> arguments;
    std::string noted;
  } cases[] = {
      {"missing bulletin",
       [](const DoorDirectory& d) { std::filesystem::remove(d.path() / "TELECOM.ZAQ"); },
       {"--check", "1"},
       "note     bulletin TELECOM.ZAQ: missing; the door creates it empty when a caller picks it"},
      {"wide lines",
       [&](const DoorDirectory& d) {
         d.write("NEWS.ZAQ", dosLines({"short", full, wide, "x", wide + "wider"}) +
                                 wide);  // the last without a line end
       },
       {"--check", "1"},
       "note     bulletin NEWS.ZAQ: 3 lines are wider than 80 columns, the first line 3; a page "
       "counts lines"},
      {"a word for item 6",
       [](const DoorDirectory& d) {
         d.write("DOOR.DEF",
                 dosLines({"Pat", "Jones", "DOOR.SYS", "COM0", "TEST BBS", "five", "30 min"}));
       },
       {"--check", "1"},
       "note     DOOR.DEF item 6 (inactivity minutes) \"five\" is not a number: the door takes it "
       "as 0\n"
       "note     DOOR.DEF item 7 (door minutes) \"30 min\" is not a number: the door takes it as "
       "30\n"},
      {"a word for the speed",
       [](const DoorDirectory&) {},
       {"--check", "1", "/C=abc"},
       "note     /C=ABC on the command line: \"ABC\" is not a speed, so the door locks no speed\n"},
      {"a word for the node",
       [](const DoorDirectory&) {},
       {"--check", "two"},
       "note     the node \"two\" on the command line is not a number: the door takes node 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.change(directory);
    std::vector<std::string> lines;
    EXPECT_EQ(check(lines, DoorProcess::User::Same, c.arguments), 0) << problemLines(lines);
    std::string said;
    for (const std::string& line : lines) said += line + "\n";
    EXPECT_NE(said.find(c.noted), std::string::npos) << said;
  }
}

// Installed as root and run by the BBS as another user, the door could read a
// bulletin but not open it for appending, as it does before reading it.
TEST_F(SetupCheck, ABulletinTheDoorMayNotOpenForAppending) {
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "COM0"));
  std::vector<std::string> lines;
  DoorProcess::User user = DoorProcess::User::Same;
  if (geteuid() == 0) {
    ASSERT_EQ(chmod(directory.path().c_str(), 0777), 0);
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
      chmod(entry.path().c_str(), 0666);
    ASSERT_EQ(chmod((directory.path() / "SPORTS.ZAQ").c_str(), 0644), 0);
    user = DoorProcess::User::Nobody;
  } else {
    ASSERT_EQ(chmod((directory.path() / "SPORTS.ZAQ").c_str(), 0444), 0);
  }
  EXPECT_EQ(check(lines, user), 1);
  chmod(directory.path().c_str(), 0700);
  EXPECT_EQ(problems(lines), 1) << problemLines(lines);
  EXPECT_NE(problemLines(lines).find(
                "bulletin cannot open SPORTS.ZAQ for appending: Permission denied; the door "
                "opens each bulletin so before it reads it, and a caller would see "
                "PERMISSION DENIED"),
            std::string::npos)
      << problemLines(lines);
}

// The fix names what the sysop wrote: the option when one was given, DOOR.DEF's item
// otherwise; a DOS path is told as one.
TEST_F(SetupCheck, TheWordingNamesWhatTheSysopWrote) {
  struct Case {
    std::string name;
    std::string doorDefDropFile, doorDefLine;
    std::vector<std::string> arguments;
    std::vector<std::string> said;
  } cases[] = {
      {"--drop-file",
       "DOOR.SYS",
       "COM0",
       {"--check", "--drop-file", "node9/DOOR.SYS"},
       {"Fix: --drop-file must be the path"}},
      {"DOS path in item 3",
       "C:\\BBS\\NODE1\\DOOR.SYS",
       "COM0",
       {"--check"},
       {"is a DOS path: the door runs on Linux and needs a Linux path",
        "Fix: DOOR.DEF item 3 must be"}},
      {"--line",
       "DOOR.SYS",
       "COM0",
       {"--check", "--line", "COM9"},
       {"SOCKET:N, DOOR32, TELNET:port", "Fix: --line names the line"}},
      {"item 4", "DOOR.SYS", "COM9", {"--check"}, {"Fix: DOOR.DEF item 4 names the line"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    directory.write("DOOR.DEF", doorDef(c.doorDefDropFile, c.doorDefLine));
    std::vector<std::string> lines;
    EXPECT_EQ(check(lines, DoorProcess::User::Same, c.arguments), 1);
    EXPECT_EQ(problems(lines), 1) << problemLines(lines);
    for (const std::string& part : c.said)
      EXPECT_NE(problemLines(lines).find(part), std::string::npos) << problemLines(lines);
  }
  directory.write("DOOR.DEF", doorDef("door32.sys", "DOOR32"));
  directory.write("door32.sys",
                  "2\n0\n38400\nTest BBS 1.0\n7\nJohn Smith\nhandle\n100\n60\n1\n1\n");
  std::vector<std::string> lines;
  EXPECT_EQ(check(lines), 0) << problemLines(lines);
  EXPECT_EQ(
      lines[1].rfind(
          "ok       drop file, read as DOOR32.SYS by its name: door32.sys, caller John Smith", 0),
      0u)
      << lines[1];
}

// The host's options count as in a call: --drop-file and --line replace DOOR.DEF's,
// and --door-dir is the directory checked.
TEST_F(SetupCheck, TheHostsOptionsAreCheckedAsACallTakesThem) {
  std::filesystem::create_directory(directory.path() / "node2");
  directory.write("node2/DROP.SYS", pcboardDropFile("MARY JONES", "9600"));
  std::filesystem::remove(directory.path() / "DOOR.SYS");
  std::vector<std::string> lines;
  EXPECT_EQ(check(lines, DoorProcess::User::Same, {"--drop-file", "node2/DROP.SYS", "--check"}), 0)
      << problemLines(lines);
  EXPECT_NE(lines[1].find("caller MARY JONES, speed \"9600\""), std::string::npos) << lines[1];

  EXPECT_EQ(check(lines, DoorProcess::User::Same,
                  {"--check", "--drop-file", "node2/DROP.SYS", "--line", "COM7"}),
            1);
  EXPECT_EQ(problems(lines), 1) << problemLines(lines);
  EXPECT_NE(problemLines(lines).find("line COM7: \"COM7\" is not a line name the door knows"),
            std::string::npos)
      << problemLines(lines);
}

// A door directory its user may not write: ERRORS.DOR and the log could not be kept.
TEST_F(SetupCheck, ADirectoryTheDoorMayNotWrite) {
  directory.write("DOOR.DEF", doorDef("DOOR.SYS", "COM0"));
  std::vector<std::string> lines;
  directory.write("check.out", "");
  ASSERT_EQ(chmod(directory.path().c_str(), 0755), 0);
  if (geteuid() == 0) {
    // Root may write anywhere: the check runs as user nobody, who may read the files
    // and write the bulletins.
    for (const auto& entry : std::filesystem::directory_iterator(directory.path()))
      chmod(entry.path().c_str(), entry.path().extension() == ".ZAQ" ? 0666 : 0644);
    EXPECT_EQ(check(lines, DoorProcess::User::Nobody), 1);
  } else {
    ASSERT_EQ(chmod(directory.path().c_str(), 0555), 0);
    EXPECT_EQ(check(lines), 1);
  }
  chmod(directory.path().c_str(), 0700);
  EXPECT_EQ(problems(lines), 2) << problemLines(lines);
  EXPECT_NE(
      problemLines(lines).find("ERRORS.DOR: cannot create ERRORS.DOR in .: Permission denied"),
      std::string::npos)
      << problemLines(lines);
}

}  // namespace
}  // namespace zaq::e2e
