// Start-up: the command tail, DOOR.DEF, the register addresses, the drop-file kind,
// and the whole sequence with the failures it reports and the stage they carry.
#include "setup/start_up.h"

#include <filesystem>

#include "core/failure.h"
#include "platform/open_files.h"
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
      {"   3 /c", true, 4, 19200},      // leading blanks and lower case
      {"1", true, 2, 0},
      {"0", false, 2, 0},
      {"-5", false, 2, 0},
      {"2.5", true, 3, 0},             // the fraction is dropped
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
  for (const Case& c : cases) {
    doorConfig = DoorConfig{};
    scanCommandLine(c.tail);
    EXPECT_EQ(doorConfig.nodeGiven, c.nodeGiven) << c.tail;
    EXPECT_EQ(doorConfig.rbbsRecordNumber, c.record) << c.tail;
    EXPECT_EQ(doorConfig.lockedSpeed, c.lockedSpeed) << c.tail;
  }
}

TEST_F(StartUpTest, DoorDefItemsOnePerLineOrQuotedWithCommas) {
  writeFile("DOOR.DEF", "Pat\r\nJones\r\nC:\\PCB\\DOOR.SYS\r\nCOM2\r\nTHE BBS\r\n5\r\n30\r\nextra\r\n");
  readDoorDef();
  EXPECT_EQ(doorConfig.sysopFirstName, "Pat");
  EXPECT_EQ(doorConfig.sysopLastName, "Jones");
  EXPECT_EQ(doorConfig.dropFilePath, "C:\\PCB\\DOOR.SYS");
  EXPECT_EQ(doorConfig.comPort, "COM2");
  EXPECT_EQ(doorConfig.bbsName, "THE BBS");
  EXPECT_EQ(doorConfig.inactivityMinutesText, "5");
  EXPECT_EQ(doorConfig.doorMinutes, 30);

  writeFile("DOOR.DEF", "\"Pat\",\"Jones\",DORINFO1.DEF,COM0\n\"Bits, Bytes and News\", 4 min ,12.5 minutes");
  readDoorDef();
  EXPECT_EQ(doorConfig.sysopLastName, "Jones");
  EXPECT_EQ(doorConfig.dropFilePath, "DORINFO1.DEF");
  EXPECT_EQ(doorConfig.comPort, "COM0");
  EXPECT_EQ(doorConfig.bbsName, "Bits, Bytes and News");
  EXPECT_EQ(doorConfig.inactivityMinutesText, "4 min");
  EXPECT_EQ(doorConfig.doorMinutes, 12.5f);

  writeFile("door.def", "a\nb\nc\nd\ne\nf\nlots\n");  // lower-case name; item 7 not a number
  std::filesystem::remove(directory / "DOOR.DEF");
  readDoorDef();
  EXPECT_EQ(doorConfig.doorMinutes, 0);
}

TEST_F(StartUpTest, RegisterAddressesOnlyForExactlyCom1) {
  struct Case {
    const char* comPort;
    std::uint16_t control, status;
  } cases[] = {{"COM1", 1020, 1022}, {"com1", 764, 766}, {"COM2", 764, 766},
               {"COM0", 764, 766},   {"COM1 ", 764, 766}, {"/dev/ttyS0", 764, 766}};
  for (const Case& c : cases) {
    doorConfig.comPort = c.comPort;
    chooseRegisterAddresses();
    EXPECT_EQ(doorConfig.modemControlPort, c.control) << c.comPort;
    EXPECT_EQ(doorConfig.modemStatusPort, c.status) << c.comPort;
  }
}

TEST_F(StartUpTest, DropFileKindFromTheLastThreeCharacters) {
  struct Case {
    const char* path;
    DropFileKind kind;
  } cases[] = {
      {"C:\\PCB\\DOOR.SYS", DropFileKind::PcboardSys}, {"door.sys", DropFileKind::PcboardSys},
      {"DOOR.Sys", DropFileKind::RbbsRecord},          {"CALLINFO.BBS", DropFileKind::CallinfoBbs},
      {"callinfo.bbs", DropFileKind::CallinfoBbs},     {"DORINFO1.DEF", DropFileKind::DorinfoDef},
      {"dorinfo1.def", DropFileKind::DorinfoDef},      {"DORINFO1.Def", DropFileKind::RbbsRecord},
      {"MESSAGES", DropFileKind::RbbsRecord},          {"SYS", DropFileKind::PcboardSys},
      {"YS", DropFileKind::RbbsRecord},                {"", DropFileKind::RbbsRecord},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseDropFileKind(c.path), c.kind) << c.path;
}

TEST_F(StartUpTest, WholeStartUpReadsTheConfiguredDropFile) {
  writeDoorDef("DOOR.SYS");
  std::string sys = lines(1) + "9600\r\n8\r\n" + lines(6) + "JOHN SMITH\r\n" + lines(9) + "GR\r\n" + lines(11);
  writeFile("door.sys", sys);  // a BBS on Linux may write the name in lower case
  startUp(parseCommandLine({"  1 /c"}));
  EXPECT_EQ(doorConfig.doorName, "ZAQ Reader");
  EXPECT_TRUE(doorConfig.nodeGiven);
  EXPECT_EQ(doorConfig.lockedSpeed, 19200);
  EXPECT_EQ(doorConfig.modemControlPort, 1020);
  EXPECT_EQ(doorConfig.modemStatusPort, 1022);
  EXPECT_EQ(doorConfig.dropFileKind, DropFileKind::PcboardSys);
  EXPECT_EQ(setupStage, SetupStage::PcboardSys);
  EXPECT_EQ(callerRecord.callerName, "JOHN SMITH   ");
  EXPECT_EQ(callerRecord.connectSpeed, "9600");
  EXPECT_EQ(callerRecord.graphicsMode, 2);
  EXPECT_TRUE(callerRecord.eightBitLine);
  ASSERT_TRUE(openFiles.dropFile);  // left open for the rest of set-up
  EXPECT_TRUE(openFiles.dropFile->atEnd());
  EXPECT_EQ(platform.line, &line);  // the test's line stays installed
}

TEST_F(StartUpTest, DoorDefFailuresCarryTheDoorDefStage) {
  Outcome missing = startUpFailure();
  EXPECT_EQ(missing.code, code::FileNotFound);
  EXPECT_EQ(missing.stage, SetupStage::DoorDef);

  writeFile("DOOR.DEF", "Pat\r\nJones\r\nDOOR.SYS\r\nCOM1\r\nTHE BBS\r\n5\r\n");
  Outcome sixItems = startUpFailure();
  EXPECT_EQ(sixItems.code, code::InputPastEnd);
  EXPECT_EQ(sixItems.stage, SetupStage::DoorDef);
  EXPECT_EQ(doorConfig.inactivityMinutesText, "5");  // what was read stays
}

TEST_F(StartUpTest, MissingDropFileFailsInItsReadersStage) {
  struct Case {
    const char* path;
    SetupStage stage;
    int code;
  } cases[] = {
      {"DOOR.SYS", SetupStage::PcboardSys, code::FileNotFound},
      {"CALLINFO.BBS", SetupStage::CallinfoBbs, code::FileNotFound},
      {"DORINFO1.DEF", SetupStage::DorinfoDef, code::FileNotFound},
      {"MESSAGES", SetupStage::RbbsRecord, code::FileNotFound},
      {"NODE9/DORINFO1.DEF", SetupStage::DorinfoDef, code::PathNotFound},
  };
  for (const Case& c : cases) {
    test::resetDoorState();
    writeDoorDef(c.path);
    Outcome outcome = startUpFailure();
    EXPECT_EQ(outcome.code, c.code) << c.path;
    EXPECT_EQ(outcome.stage, c.stage) << c.path;
  }
  EXPECT_FALSE(std::filesystem::exists(directory / "MESSAGES"));  // never created
}

}  // namespace
}  // namespace zaq
