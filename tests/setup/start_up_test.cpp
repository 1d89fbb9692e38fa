// Start-up: the command tail, DOOR.DEF, the register addresses, the drop-file kind,
// and the whole sequence with the failures it reports and the stage they carry.
#include "setup/start_up.h"

#include <filesystem>
#include <optional>
#include <vector>

#include "core/failure.h"
#include "files/open_files.h"
#include "setup/door_def.h"
#include "setup/drop_files.h"
#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;

class StartUpTest : public DoorTest {
 protected:
  // A failure thrown by startUp: its code and the stage it left.
  struct Outcome {
    int code = 0;
    SetupStage stage = SetupStage::None;
  };
  Outcome startUpFailure(const std::string& commandTail = "") {
    try {
      startUp(parseCommandLine({commandTail}));
    } catch (const DoorFailure& failure) {
      return {failure.code, setupStage};
    }
    return {};
  }
  void writeDoorDef(const std::string& dropFilePath) {
    writeFile("DOOR.DEF", "Pat\r\nJones\r\n" + dropFilePath + "\r\nCOM1\r\nTHE BBS\r\n5\r\n30\r\n");
  }
  // A SYS drop file of 31 lines.
  static std::string dropLinesOfPcboard() { return lines(31); }
  static std::string lines(int count, const std::string& each = "x") {
    std::string text;
    for (int i = 0; i < count; ++i) text += each + "\r\n";
    return text;
  }
};

TEST_F(StartUpTest, CommandLineForms) {
  struct Case {
    const char* tail;
    bool nodeGiven;
    long record;
    long lockedSpeed;
  } cases[] = {
      {"", false, 2, 0},
      {"3 /C", true, 4, 19200},
      {"/C 3", false, 2, 19200},
      {"   3 /c", true, 4, 19200},  // leading blanks and lower case
      {"1", true, 2, 0},
      {"0", false, 2, 0},
      {"-5", false, 2, 0},
      {"2.5", true, 3, 0},  // the fraction is dropped
      {"/C=2400", false, 2, 2400},
      {"/c=38400", false, 2, 38400},
      {"2 /C=", true, 3, 19200},       // "/C=" at the very end
      {"/C=X", false, 2, 0},           // a letter: no speed locked
      {"/C=123456", false, 2, 12345},  // only five characters are taken
      {"/C= 9600", false, 2, 9600},
      {"/C=96 00", false, 2, 96},
      {"/X /C=1200 /C=2400", false, 2, 1200},  // the first "/C=" counts
      {"99999999999999999999999999", true, 4611686018427387904L, 0},
  };
  // Copied from a named record: assigning a temporary here makes GCC 12 for arm64 warn
  // falsely of an uninitialised string (-Wmaybe-uninitialized).
  const DoorConfig fresh;
  for (const Case& c : cases) {
    doorConfig = fresh;
    scanCommandLine(c.tail);
    EXPECT_EQ(doorConfig.nodeGiven, c.nodeGiven) << c.tail;
    EXPECT_EQ(doorConfig.rbbsRecordNumber, c.record) << c.tail;
    EXPECT_EQ(doorConfig.lockedSpeed, c.lockedSpeed) << c.tail;
  }
}

TEST_F(StartUpTest, RegisterAddressesOnlyForExactlyCom1) {
  struct Case {
    const char* comPort;
    std::uint16_t control, status;
  } cases[] = {{"COM1", 1020, 1022}, {"com1", 764, 766},  {"COM2", 764, 766},
               {"COM0", 764, 766},   {"COM1 ", 764, 766}, {"/dev/ttyS0", 764, 766}};
  for (const Case& c : cases) {
    nameTheLine(c.comPort);
    chooseRegisterAddresses();
    EXPECT_EQ(doorConfig.modemControlPort, c.control) << c.comPort;
    EXPECT_EQ(doorConfig.modemStatusPort, c.status) << c.comPort;
  }
}

TEST_F(StartUpTest, WholeStartUpReadsTheConfiguredDropFile) {
  writeDoorDef("DOOR.SYS");
  std::string sys =
      lines(1) + "9600\r\n8\r\n" + lines(6) + "JOHN SMITH\r\n" + lines(9) + "GR\r\n" + lines(11);
  writeFile("door.sys", sys);  // a BBS on Linux may write the name in lower case
  startUp(parseCommandLine({"  1 /c"}));
  EXPECT_EQ(doorConfig.doorName, "ZAQ Reader");
  EXPECT_TRUE(doorConfig.nodeGiven);
  EXPECT_EQ(doorConfig.lockedSpeed, 19200);
  EXPECT_EQ(doorConfig.modemControlPort, 1020);
  EXPECT_EQ(doorConfig.modemStatusPort, 1022);
  EXPECT_EQ(doorConfig.dropFileKind, DropFileKind::PcboardSys);
  EXPECT_EQ(setupStage, dropFileStage(DropFileKind::PcboardSys));
  EXPECT_EQ(callerRecord.callerName, "JOHN SMITH   ");
  EXPECT_EQ(callerRecord.connectSpeed, "9600");
  EXPECT_EQ(callerRecord.graphicsMode, 2);
  EXPECT_TRUE(callerRecord.eightBitLine);
  ASSERT_TRUE(openFiles.dropFile);  // left open for the rest of set-up
  EXPECT_TRUE(openFiles.dropFile->atEnd());
  EXPECT_EQ(platform.line, &line);  // the test's line stays installed
}

TEST_F(StartUpTest, DoorDefFailuresCarryTheDoorDefStage) {
  struct Case {
    const char* what;
    std::optional<std::string> doorDef;
    int code;
  } cases[] = {
      {"missing", std::nullopt, code::FileNotFound},
      {"six items", "Pat\r\nJones\r\nDOOR.SYS\r\nCOM1\r\nTHE BBS\r\n5\r\n", code::InputPastEnd},
  };
  for (const Case& c : cases) {
    resetCallState();
    if (c.doorDef) writeFile("DOOR.DEF", *c.doorDef);
    Outcome outcome = startUpFailure();
    EXPECT_EQ(outcome.code, c.code) << c.what;
    EXPECT_EQ(outcome.stage, SetupStage::DoorDef) << c.what;
  }
  EXPECT_EQ(doorConfig.inactivityMinutesText, "5");  // what was read stays
}

TEST_F(StartUpTest, MissingDropFileFailsInItsReadersStage) {
  struct Case {
    const char* path;
    DropFileKind kind;
    int code;
  } cases[] = {
      {"DOOR.SYS", DropFileKind::PcboardSys, code::FileNotFound},
      {"CALLINFO.BBS", DropFileKind::CallinfoBbs, code::FileNotFound},
      {"DORINFO1.DEF", DropFileKind::DorinfoDef, code::FileNotFound},
      {"MESSAGES", DropFileKind::RbbsRecord, code::FileNotFound},
      {"NODE9/DORINFO1.DEF", DropFileKind::DorinfoDef, code::PathNotFound},
      {"door32.sys", DropFileKind::Door32Sys, code::FileNotFound},
  };
  for (const Case& c : cases) {
    resetCallState();
    writeDoorDef(c.path);
    Outcome outcome = startUpFailure();
    EXPECT_EQ(outcome.code, c.code) << c.path;
    EXPECT_EQ(outcome.stage, dropFileStage(c.kind)) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(directory / "MESSAGES"));  // never created
}

// What the host's options and a DOOR32.SYS make of DOOR.DEF's drop file and line,
// and which line start-up connects.
TEST_F(StartUpTest, HostOptionsAndDoor32SysChooseTheDropFileAndTheLine) {
  std::filesystem::create_directory(directory / "node2");
  writeFile("node2/door32.sys", "2\n5\n38400\nHost\n1\nJohn Smith\njs\n10\n60\n1\n2\n");
  std::filesystem::create_directory(directory / "local");
  writeFile("local/door32.sys", "0\n0\n0\nHost\n1\nJohn Smith\njs\n10\n60\n1\n2\n");
  writeFile("DOOR.SYS", dropLinesOfPcboard());
  static std::string connected;
  platform.connectLine = [](const LineName& name) { connected = name.text; };
  struct Case {
    std::vector<std::string> words;
    std::string dropFile, line;
    std::uint16_t statusPort;
  } cases[] = {
      {{"2"}, "DOOR.SYS", "COM2", 766},
      {{"--line", "COM1", "2"}, "DOOR.SYS", "COM1", 1022},
      {{"--drop-file=node2/DOOR32.SYS", "--line=DOOR32"}, "node2/DOOR32.SYS", "SOCKET:5", 766},
      {{"--drop-file=local/DOOR32.SYS", "--line=DOOR32"}, "local/DOOR32.SYS", "DOOR32", 766},
      {{"--drop-file=DOOR.SYS", "--line=DOOR32"},
       "DOOR.SYS",
       "DOOR32",
       766},  // no DOOR32.SYS: no line named
      {{"--drop-file=node2/DOOR32.SYS", "--line=SOCKET:0"}, "node2/DOOR32.SYS", "SOCKET:0", 766},
  };
  for (const Case& c : cases) {
    resetCallState();
    connected.clear();
    writeFile("DOOR.DEF", "Pat\r\nJones\r\nDOOR.SYS\r\nCOM2\r\nTHE BBS\r\n5\r\n30\r\n");
    startUp(parseCommandLine(c.words));
    EXPECT_EQ(doorConfig.dropFilePath, c.dropFile) << c.words.front();
    EXPECT_EQ(doorConfig.comPort, c.line) << c.words.front();
    EXPECT_EQ(connected, c.line) << c.words.front();
    EXPECT_EQ(doorConfig.modemStatusPort, c.statusPort) << c.words.front();
  }
  EXPECT_EQ(doorConfig.dropFileKind, DropFileKind::Door32Sys);
  EXPECT_EQ(setupStage, dropFileStage(DropFileKind::Door32Sys));
  EXPECT_EQ(callerRecord.callerName, "John Smith   ");
}

TEST_F(StartUpTest, WhetherTheCallerIsOnTheDoorsStandardIo) {
  writeFile("door32.sys", "2\n0\n38400\nHost\n1\nJohn Smith\njs\n10\n60\n1\n2\n");
  std::filesystem::create_directory(directory / "local");
  std::filesystem::create_directory(directory / "socket5");
  writeFile("local/door32.sys", "0\n0\n0\n");
  writeFile("socket5/door32.sys", "2\n 5\n");
  struct Case {
    std::optional<std::string> doorDefLine;  // no DOOR.DEF when nothing
    std::vector<std::string> words;
    bool onStandardIo;
  } cases[] = {
      {"STDIO", {}, true},
      {"COM1", {}, false},
      {"COM1", {"--line=STDIO"}, true},
      {"STDIO", {"--line", "/dev/ttyS0"}, false},
      {"SOCKET:0", {}, true},
      {"COM1", {"--line=SOCKET:1"}, true},
      {"COM1", {"--line=SOCKET:5"}, false},
      {"DOOR32", {}, true},  // DOOR.DEF's drop file door32.sys names handle 0
      {"DOOR32", {"--drop-file=local/DOOR32.SYS"}, false},
      {"DOOR32", {"--drop-file=socket5/door32.sys"}, false},
      {"DOOR32", {"--drop-file=missing/door32.sys"}, false},
      {std::nullopt, {"--line=STDIO"}, true},
      {std::nullopt, {}, false},
  };
  for (const Case& c : cases) {
    resetCallState();  // each case a run of its own, which reads DOOR.DEF afresh
    std::filesystem::remove(directory / "DOOR.DEF");
    if (c.doorDefLine)
      writeFile("DOOR.DEF", "Pat\nJones\ndoor32.sys\n" + *c.doorDefLine + "\nBBS\n5\n30\n");
    std::string label =
        c.doorDefLine.value_or("(no DOOR.DEF)") + (c.words.empty() ? "" : " " + c.words.front());
    EXPECT_EQ(callerOnStandardIo(parseCommandLine(c.words)), c.onStandardIo) << label;
  }
}

}  // namespace
}  // namespace zaq
