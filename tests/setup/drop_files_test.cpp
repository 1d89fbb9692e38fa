// The drop-file readers: which lines and fields fill which parts of the caller's
// record, the quirks of each format, and files that end too early.
#include "setup/drop_files.h"

#include <filesystem>
#include <map>

#include "core/failure.h"
#include "files/open_files.h"
#include "setup/start_up.h"
#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;
using test::failureOf;

// A text drop file of `count` CR LF lines, "line N" unless given.
std::string dropLines(int count, const std::map<int, std::string>& given) {
  std::string text;
  for (int n = 1; n <= count; ++n) {
    auto found = given.find(n);
    text += (found != given.end() ? found->second : "line " + std::to_string(n)) + "\r\n";
  }
  return text;
}

// One 128-byte RBBS-PC node record: blanks with fields placed at their positions.
std::string rbbsRecord(const std::string& name, const std::string& lineFormat,
                       const std::string& graphics, const std::string& snoop,
                       const std::string& speed) {
  std::string record(128, ' ');
  record.replace(0, name.size(), name);
  record.replace(41, 2, lineFormat);
  record.replace(52, 2, graphics);
  record.replace(57, 2, snoop);
  record.replace(59, 4, speed);
  return record;
}

using DropFilesTest = DoorTest;

TEST_F(DropFilesTest, KindFromTheNameOrTheLastThreeCharacters) {
  struct Case {
    const char* path;
    DropFileKind kind;
  } cases[] = {
      {"C:\\PCB\\DOOR.SYS", DropFileKind::PcboardSys},
      {"door.sys", DropFileKind::PcboardSys},
      {"DOOR.Sys", DropFileKind::RbbsRecord},
      {"CALLINFO.BBS", DropFileKind::CallinfoBbs},
      {"callinfo.bbs", DropFileKind::CallinfoBbs},
      {"DORINFO1.DEF", DropFileKind::DorinfoDef},
      {"dorinfo1.def", DropFileKind::DorinfoDef},
      {"DORINFO1.Def", DropFileKind::RbbsRecord},
      {"MESSAGES", DropFileKind::RbbsRecord},
      {"SYS", DropFileKind::PcboardSys},
      {"YS", DropFileKind::RbbsRecord},
      {"", DropFileKind::RbbsRecord},
      // DOOR32.SYS by its whole name, in any case, before the ending rule
      {"DOOR32.SYS", DropFileKind::Door32Sys},
      {"/sbbs/node2/door32.sys", DropFileKind::Door32Sys},
      {"node2/Door32.Sys", DropFileKind::Door32Sys},
      {"MYDOOR32.SYS", DropFileKind::PcboardSys},
      {"DOOR32.SYS/DOOR.SYS", DropFileKind::PcboardSys},
      {"door32.sys.bak", DropFileKind::RbbsRecord},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseDropFileKind(c.path), c.kind) << c.path;
}

// The SYS file and CALLINFO.BBS are read the same way: 31 lines, a few of them taken.
TEST_F(DropFilesTest, PcboardSysAndCallinfoBbsLines) {
  struct Case {
    void (*reader)(const std::string&);
    std::map<int, std::string> lines;
    std::string name, speed;
    bool eightBit;
    int graphics;
  } cases[] = {
      {readPcboardSys,
       {{2, "19200"}, {3, "8"}, {10, "JOHN SMITH"}, {20, "GR"}},
       "JOHN SMITH   ",
       "19200",
       true,
       2},
      {readPcboardSys,
       {{2, "2400"}, {3, "7"}, {10, "Sysop"}, {20, "GR"}},
       "SYSOP   ",
       "2400",
       false,
       2},
      {readPcboardSys, {{3, " 7"}, {10, "SYSOP"}, {20, "NG"}}, "SYSOP   ", "line 2", false, 1},
      {readPcboardSys, {{3, ""}, {10, "sysop"}, {20, " GR"}}, "sysop   ", "line 2", true, 1},
      {readPcboardSys, {{3, "seven"}, {10, ""}, {20, "gr"}}, "   ", "line 2", true, 1},
      {readPcboardSys,
       {{2, " 9600 , x"}, {10, " Sysop"}, {20, "GRAPHICS"}},
       " Sysop   ",
       " 9600 , x",
       true,
       2},
      {readCallinfoBbs,
       {{1, "MARY SMITH"}, {6, "COLOR"}, {27, "8"}, {31, "14400"}},
       "MARY SMITH   ",
       "14400",
       true,
       2},
      {readCallinfoBbs,
       {{1, "Sysop"}, {6, "COL"}, {27, "7"}},
       "SYSOP   ",
       "line 31",
       false,
       1},  // 7 forces plain
      {readCallinfoBbs, {{6, "MONO"}, {27, "7"}}, "line 1   ", "line 31", false, 1},
      {readCallinfoBbs, {{6, "col"}, {27, ""}}, "line 1   ", "line 31", true, 1},
      {readCallinfoBbs, {{1, ""}, {28, "LOCAL"}, {31, "2400"}}, "   ", "LOCAL", true, 1},
      {readCallinfoBbs, {{28, "loc"}, {31, "2400"}}, "line 1   ", "2400", true, 1},
      {readCallinfoBbs, {{28, " LOC"}, {31, "2400"}}, "line 1   ", "2400", true, 1},
  };
  for (const Case& c : cases) {
    writeFile("DROP", dropLines(31, c.lines));
    callerRecord = CallerRecord{};
    c.reader("DROP");
    std::string label = (c.reader == readPcboardSys ? "SYS " : "CALLINFO ") + c.name;
    EXPECT_EQ(callerRecord.callerName, c.name) << label;
    EXPECT_EQ(callerRecord.connectSpeed, c.speed) << label;
    EXPECT_EQ(callerRecord.eightBitLine, c.eightBit) << label;
    EXPECT_EQ(callerRecord.graphicsMode, c.graphics) << label;
    EXPECT_TRUE(callerRecord.snoop) << label;
  }
}

// Line 20 "7E" is Synchronet's 7-bit ASCII terminal (plain text too); line 21 the
// caller's page length, kept as written for the caller's screen.
TEST_F(DropFilesTest, PcboardSysTellsAnAsciiTerminalAndThePageLength) {
  struct Case {
    std::string line20, line21;
    bool ascii;
    int graphics;
  } cases[] = {
      {"7E", "24", true, 1},
      {"GR", "50", false, 2},
      {"NG", "", false, 1},
      {" 7E", "23 lines", false, 1},
  };
  for (const Case& c : cases) {
    writeFile("DOOR.SYS", dropLines(31, {{20, c.line20}, {21, c.line21}}));
    callerRecord = CallerRecord{};
    readPcboardSys("DOOR.SYS");
    EXPECT_EQ(callerRecord.asciiTerminal, c.ascii) << c.line20;
    EXPECT_EQ(callerRecord.graphicsMode, c.graphics) << c.line20;
    EXPECT_EQ(callerRecord.pageLength, c.line21) << c.line20;
  }
}

// A DOOR32.SYS as a host writes it, with LF or CR LF line ends; given lines replace
// these.
std::string door32Lines(const std::map<int, std::string>& given, const std::string& lineEnd = "\n",
                        int count = 11) {
  std::map<int, std::string> lines = {{1, "2"},  {2, "5"},          {3, "38400"},  {4, "Host 1.0"},
                                      {5, "7"},  {6, "John Smith"}, {7, "johnny"}, {8, "100"},
                                      {9, "45"}, {10, "1"},         {11, "2"}};
  for (const auto& [number, text] : given) lines[number] = text;
  std::string file;
  for (int n = 1; n <= count; ++n) file += lines[n] + lineEnd;
  return file;
}

TEST_F(DropFilesTest, Door32SysLines) {
  struct Case {
    const char* what;
    std::string file;
    std::string name, speed;
    int graphics;
    std::string line;
    float minutes;  // with DOOR.DEF item 7 at 30
  } cases[] = {
      {"as written", door32Lines({}), "John Smith   ", "38400", 2, "SOCKET:5", 30},
      {"CR LF", door32Lines({}, "\r\n"), "John Smith   ", "38400", 2, "SOCKET:5", 30},
      {"no node line", door32Lines({}, "\r\n", 10), "John Smith   ", "38400", 2, "SOCKET:5", 30},
      {"lines after the 11th", door32Lines({}, "\n", 11) + "more\nand more\n", "John Smith   ",
       "38400", 2, "SOCKET:5", 30},
      {"emulation 0", door32Lines({{10, "0"}}), "John Smith   ", "38400", 1, "SOCKET:5", 30},
      {"emulation 2", door32Lines({{10, "2"}}), "John Smith   ", "38400", 2, "SOCKET:5", 30},
      {"emulation 3", door32Lines({{10, "3"}}), "John Smith   ", "38400", 2, "SOCKET:5", 30},
      {"emulation 4", door32Lines({{10, "4"}}), "John Smith   ", "38400", 2, "SOCKET:5", 30},
      {"emulation 5", door32Lines({{10, "5"}}), "John Smith   ", "38400", 1, "SOCKET:5", 30},
      {"emulation ANSI", door32Lines({{10, "ANSI"}}), "John Smith   ", "38400", 2, "SOCKET:5", 30},
      {"emulation ascii", door32Lines({{10, "ascii"}}), "John Smith   ", "38400", 1, "SOCKET:5",
       30},
      {"empty line 6", door32Lines({{6, ""}}), "johnny   ", "38400", 2, "SOCKET:5", 30},
      {"blank line 6", door32Lines({{6, "  "}}), "johnny   ", "38400", 2, "SOCKET:5", 30},
      {"Sysop", door32Lines({{6, "Sysop"}}), "SYSOP   ", "38400", 2, "SOCKET:5", 30},
      {"local", door32Lines({{1, "0"}, {2, "0"}}), "John Smith   ", "0", 2, "", 30},
      {"serial", door32Lines({{1, "1"}, {2, " 3 "}, {3, "2400"}}), "John Smith   ", "2400", 2,
       "SOCKET:3", 30},
      {"10 minutes left", door32Lines({{9, "10"}}), "John Smith   ", "38400", 2, "SOCKET:5", 10},
      {"no minutes left", door32Lines({{9, "0"}}), "John Smith   ", "38400", 2, "SOCKET:5", 0},
      {"minutes below 0", door32Lines({{9, "-5"}}), "John Smith   ", "38400", 2, "SOCKET:5", 0},
      {"12.5 minutes", door32Lines({{9, "12.5"}}), "John Smith   ", "38400", 2, "SOCKET:5", 12.5f},
  };
  for (const Case& c : cases) {
    writeFile("DOOR32.SYS", c.file);
    callerRecord = CallerRecord{};
    doorConfig.doorMinutes = 30;
    readDoor32Sys("DOOR32.SYS");
    EXPECT_EQ(callerRecord.callerName, c.name) << c.what;
    EXPECT_EQ(callerRecord.connectSpeed, c.speed) << c.what;
    EXPECT_EQ(callerRecord.graphicsMode, c.graphics) << c.what;
    EXPECT_EQ(callerRecord.door32Line, c.line) << c.what;
    EXPECT_EQ(doorConfig.doorMinutes, c.minutes) << c.what;
    EXPECT_TRUE(callerRecord.eightBitLine) << c.what;
    EXPECT_TRUE(callerRecord.snoop) << c.what;
  }

  writeFile("DOOR32.SYS", door32Lines({}, "\r\n", 9));  // no emulation line
  EXPECT_EQ(failureOf([] { readDoor32Sys("DOOR32.SYS"); }), code::InputPastEnd);
}

TEST_F(DropFilesTest, LineFilesReadExactlyTheirLines) {
  struct Case {
    std::function<void(const std::string&)> reader;
    int linesRead;
  } cases[] = {{readPcboardSys, 31}, {readCallinfoBbs, 31}, {readDorinfoDef, 12}};
  for (const Case& c : cases) {
    writeFile("DROP", dropLines(c.linesRead - 1, {}));
    EXPECT_EQ(failureOf([&] { c.reader("DROP"); }), code::InputPastEnd) << c.linesRead;

    writeFile("DROP", dropLines(c.linesRead + 5, {}));
    c.reader("DROP");
    ASSERT_TRUE(openFiles.dropFile);  // open until the rest of set-up closes it
    EXPECT_EQ(openFiles.dropFile->readLine(), "line " + std::to_string(c.linesRead + 1));

    // The last line without its line end still counts.
    std::string exact = dropLines(c.linesRead, {});
    writeFile("DROP", exact.substr(0, exact.size() - 2));
    EXPECT_EQ(failureOf([&] { c.reader("DROP"); }), 0) << c.linesRead;
    openFiles.dropFile.reset();
  }
}

TEST_F(DropFilesTest, DorinfoDefLines) {
  struct Case {
    std::string port, speedLine, graphicsCode;
    bool nodeGiven;
    std::string speed;
    bool eightBit;
    int graphics;
  } cases[] = {
      {"COM0", "19200 BAUD,E,7,1", "2", false, " 0", true, 2},  // local: speed 0, 8 bits
      {"", "2400", "2", false, " 0", true, 2},
      {"COM1", "19200 BAUD,E,7,1", "2", true, " 19200", false, 2},
      {"COM1", "19200 BAUD,N,8,1", "1", false, " 19200", true, 2},
      {"COM1", "9600 baud,e,7,1", "1", true, " 9600", true, 1},  // only a capital E counts
      {"COM2", "EVEN 2400", "0", false, " 0", false, 1},
      {"com0", "2400", " 2", true, " 2400", true, 2},
      {"COM1", "", "3", false, " 0", true, 1},
      {"COM1", "38400.5", "x", false, " 38400.5", true, 1},
  };
  for (const Case& c : cases) {
    writeFile(
        "DORINFO1.DEF",
        dropLines(
            12,
            {{4, c.port}, {5, c.speedLine}, {7, "MARY ANN"}, {8, "SMITH"}, {10, c.graphicsCode}}));
    callerRecord = CallerRecord{};
    doorConfig.nodeGiven = c.nodeGiven;
    readDorinfoDef("DORINFO1.DEF");
    std::string label = c.port + "|" + c.speedLine + "|" + c.graphicsCode;
    EXPECT_EQ(callerRecord.connectSpeed, c.speed) << label;
    EXPECT_EQ(callerRecord.eightBitLine, c.eightBit) << label;
    EXPECT_EQ(callerRecord.graphicsMode, c.graphics) << label;
    EXPECT_EQ(callerRecord.callerName, "MARY ANN SMITH");
    EXPECT_TRUE(callerRecord.snoop);
  }

  writeFile("DORINFO1.DEF", dropLines(12, {{4, "COM1"}, {7, ""}, {8, ""}}));
  readDorinfoDef("DORINFO1.DEF");
  EXPECT_EQ(callerRecord.callerName, " ");
}

TEST_F(DropFilesTest, RbbsRecordFields) {
  struct Case {
    std::string lineFormat, graphics, snoop, speed;
    bool eightBit;
    int graphicsMode;
    bool snoopOn;
  } cases[] = {
      {"-1", " 2", " 1", "9600", true, 2, true},   {" 0", " 0", " 0", "2400", false, 0, false},
      {"  ", " 1", "  ", "1440", false, 1, false},  // a 14400 caller: four characters kept
      {" 1", "xx", "-1", " 300", false, 0, true},  {"-1", "2 ", "0x", "    ", true, 2, false},
  };
  for (const Case& c : cases) {
    std::string name = "MARY SMITH";
    writeFile("MESSAGES",
              std::string(128, 'X') + rbbsRecord(name, c.lineFormat, c.graphics, c.snoop, c.speed));
    callerRecord = CallerRecord{};
    readRbbsRecord("MESSAGES", 2);
    std::string label = c.lineFormat + "|" + c.graphics + "|" + c.snoop + "|" + c.speed;
    EXPECT_EQ(callerRecord.callerName, name + std::string(31 - name.size(), ' '));
    EXPECT_EQ(callerRecord.connectSpeed, c.speed) << label;
    EXPECT_EQ(callerRecord.eightBitLine, c.eightBit) << label;
    EXPECT_EQ(callerRecord.graphicsMode, c.graphicsMode) << label;
    EXPECT_EQ(callerRecord.snoop, c.snoopOn) << label;
  }
}

TEST_F(DropFilesTest, RbbsRecordNumberFollowsTheNodeOnTheCommandLine) {
  writeFile("DOOR.DEF", "Pat\r\nJones\r\nMESSAGES\r\nCOM1\r\nTHE BBS\r\n5\r\n30\r\n");
  std::string file;
  for (int n = 1; n <= 4; ++n)
    file += rbbsRecord("RECORD " + std::to_string(n) + " CALLER", "-1", " 2", " 1", "9600");
  writeFile("MESSAGES", file);
  struct Case {
    const char* tail;
    std::string name;
  } cases[] = {{"", "RECORD 2 CALLER"}, {"1", "RECORD 2 CALLER"}, {"3", "RECORD 4 CALLER"}};
  for (const Case& c : cases) {
    resetCallState();
    startUp(parseCommandLine({c.tail}));
    EXPECT_EQ(setupStage, dropFileStage(DropFileKind::RbbsRecord));
    EXPECT_EQ(callerRecord.callerName.substr(0, c.name.size()), c.name) << c.tail;
    EXPECT_EQ(callerRecord.callerName.size(), 31u);
  }

  // Node 4 asks for record 5, beyond the end of the file: a failure of the reader.
  resetCallState();
  try {
    startUp(parseCommandLine({"4"}));
    ADD_FAILURE() << "record 5 was read";
  } catch (const DoorFailure& failure) {
    EXPECT_EQ(failure.code, code::InputPastEnd);
    EXPECT_EQ(setupStage, dropFileStage(DropFileKind::RbbsRecord));
  }
  EXPECT_EQ(readFile("MESSAGES"), file);  // never written
}

}  // namespace
}  // namespace zaq
