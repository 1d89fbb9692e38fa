// Output to both screens: the caller's bytes (one write per output), the local screen
// model, the colour flags across outputs, positions, local mode and snoop, and the
// end-of-output checks.
#include "term/output.h"

#include <string>
#include <utility>

#include "core/door_state.h"
#include "support/door_fixture.h"
#include "sysop/time_limit.h"
#include "term/caller_charset.h"
#include "term/prompts.h"
#include "term/terminal_state.h"

namespace zaq::test {
namespace {

// Sets up a call, puts a style and a position into the shared terminalState, prints, and then
// reads back both ends: the writes recorded by the fake line and the cells, cursor and colours of
// the console model. An output also changes its own inputs, because printing uses up the position
// and rewrites the bright and blink flags, so the order of outputs within a test matters. Later
// tests vary local mode, snoop, colour and the state of the line, and the last two cover the
// checks that run once an output is done.
class OutputTest : public DoorTest {};

TEST_F(OutputTest, CallerBytesOfOneOutputGoInOneWrite) {
  struct Case {
    const char* name;
    bool ansiColour;
    TextStyle style;
    int row, column;
    void (*print)();
    const char* bytes;
  };
  // The bytes run in a fixed order: colour, position, text, CR, colour reset, LF. The reset sits
  // between CR and LF, so the line feed is sent with the colours already back to default. A row
  // and column of 0 mean no position.
  const Case cases[] = {
      {"empty line in colour",
       true,
       {7, 0, 1, 0},
       0,
       0,
       [] { printLine(""); },
       "\x1b[37;40;1m\r\x1b[0m\n"},
      {"plain line", false, {}, 0, 0, [] { printLine("Hi"); }, "Hi\r\n"},
      {"positioned text", false, {}, 13, 42, [] { printText("Hi"); }, "\x1b[13;42HHi"},
      {"clear screen", false, {}, 0, 0, clearScreen, "\x0c\r\n"},
      {"page prompt",
       true,
       {7, 4, 1, 0},
       24,
       28,
       [] { printText("PRESS (C)ONTINUE OR (Q)UIT"); },
       "\x1b[37;44;1m\x1b[24;28HPRESS (C)ONTINUE OR (Q)UIT\x1b[0m"},
      {"positioned line in colour",
       true,
       {3, 1, 0, 0},
       2,
       5,
       [] { printLine("X"); },
       "\x1b[33;41m\x1b[2;5HX\r\x1b[0m\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    freshRemoteCall(true, c.ansiColour);
    terminalState.textStyle = c.style;
    terminalState.cursorRow = static_cast<std::int16_t>(c.row);
    terminalState.cursorColumn = static_cast<std::int16_t>(c.column);
    c.print();
    // Comparing the whole list also pins the number of writes: the same bytes split over two
    // writes would fail.
    EXPECT_EQ(line.writes, std::vector<std::string>{c.bytes});
    // A position serves one output only; if it stayed set, the next text would land on top of this
    // one.
    EXPECT_EQ(terminalState.cursorRow, 0);
    EXPECT_EQ(terminalState.cursorColumn, 0);
  }
}

// The caller's bytes are put together in a buffer kept from one output to the next,
// which grows with them: what it held before, the colour, stays in front of the text.
TEST_F(OutputTest, TheCallersBytesStayWholeAsOutputsGrowAndShrink) {
  freshRemoteCall(true, true);
  terminalState.textStyle = {7, 0, 1, 0};
  for (std::size_t length : {0, 1, 2, 40, 41, 5000, 3, 9000}) {
    SCOPED_TRACE(length);
    std::string text(length, ' ');
    for (std::size_t at = 0; at < length; ++at) text[at] = static_cast<char>('a' + at % 26);
    line.writes.clear();
    printLine(text);
    EXPECT_EQ(line.writes, std::vector<std::string>{"\x1b[37;40;1m" + text + "\r\x1b[0m\n"});
  }
}

TEST_F(OutputTest, LocalScreenAfterTheSameOutputs) {
  startRemoteCall(true, true);
  callerRecord.firstName = "John";
  callerRecord.lastName = "Doe";
  callerRecord.timeOn = "14:05:09";
  terminalState.textStyle = {7, 4, 1, 0};
  clearScreen();
  // The clear ends with a line end, as the CR LF after the form feed does for the caller, so the
  // cursor rests on row 2 and not row 1.
  EXPECT_EQ(console.model.cursorRow(), 2);
  EXPECT_EQ(console.model.cursorColumn(), 1);
  EXPECT_EQ(console.model.cell(10, 40).background, 1);  // ANSI blue is PC 1
  EXPECT_EQ(console.model.cell(25, 4).glyph, 'J');      // the status line, redrawn

  terminalState.textStyle = {7, 4, 1, 0};
  terminalState.cursorRow = 13;
  terminalState.cursorColumn = 42;
  printText("Hi\xdb");
  EXPECT_EQ(console.model.rowText(13).substr(41, 3), "Hi\xdb");
  EXPECT_EQ(console.model.cell(13, 42).foreground, 15);
  EXPECT_EQ(console.model.cell(13, 42).background, 1);
  EXPECT_EQ(console.model.cursorRow(), 13);
  // Three characters from column 42 leave the cursor at 45, where the next output goes on because
  // the position has been used up.
  EXPECT_EQ(console.model.cursorColumn(), 45);

  terminalState.textStyle = {0, 2, 0, 0};
  printLine("!");
  EXPECT_EQ(console.model.cell(13, 45).glyph, '!');
  EXPECT_EQ(console.model.cell(13, 45).foreground, 0);
  EXPECT_EQ(console.model.cell(13, 45).background, 2);
  EXPECT_EQ(console.model.cursorRow(), 14);
  EXPECT_EQ(console.model.cursorColumn(), 1);
}

TEST_F(OutputTest, BrightAndBlinkAcrossOutputs) {
  // Remote: each output leaves bright on, so the next one is bright unless cleared.
  startRemoteCall(false, true);
  terminalState.textStyle = {2, 0, 0, 1};
  printText("a");
  printText("b");
  // The first output sends 5 for blink and no 1. It leaves blink at 0 and bright at 1, so the
  // second sends 1 instead.
  EXPECT_EQ(line.writes,
            (std::vector<std::string>{"\x1b[32;40;5ma\x1b[0m", "\x1b[32;40;1mb\x1b[0m"}));
  EXPECT_EQ(terminalState.textStyle.bright, 1);
  EXPECT_EQ(terminalState.textStyle.blink, 0);

  // Local mode: each output leaves bright and blink off, so the next one is plain.
  resetCallState();
  startLocalCall(true);
  terminalState.textStyle = {2, 0, 1, 1};
  printText("c");
  // Green 2 plus 8 for bright plus 16 for blink.
  EXPECT_EQ(console.model.cell(1, 1).foreground, 26);
  printText("d");
  EXPECT_EQ(console.model.cell(1, 2).foreground, 2);
  EXPECT_EQ(terminalState.textStyle.bright, 0);
  EXPECT_EQ(terminalState.textStyle.blink, 0);
}

TEST_F(OutputTest, PositionNeedsBothRowAndColumn) {
  for (auto [row, column] : {std::pair{0, 5}, std::pair{5, 0}}) {
    freshRemoteCall(true, false);
    // A cursor away from the origin shows that a half-set position is ignored: the text must
    // appear at row 3, column 7, which is index 6 in the row text.
    console.model.moveCursor(3, 7);
    terminalState.cursorRow = static_cast<std::int16_t>(row);
    terminalState.cursorColumn = static_cast<std::int16_t>(column);
    printText("Hi");
    EXPECT_EQ(line.writes, std::vector<std::string>{"Hi"});
    EXPECT_EQ(console.model.rowText(3).substr(6, 2), "Hi");
  }
}

// A position on a caller's screen larger than the sysop's 80x25 (the page prompt on
// the last row of 50, centred on 255 columns) goes to the caller as it is and lands
// locally on row 24, as far right as it fits without scrolling.
TEST_F(OutputTest, APositionBeyondTheSysopsScreenLandsOnItsLastScrollingRow) {
  startRemoteCall(true, false);
  terminalState.cursorRow = 50;
  terminalState.cursorColumn = 115;
  printText("PRESS (C)ONTINUE OR (Q)UIT");
  EXPECT_EQ(line.sent, "\x1b[50;115HPRESS (C)ONTINUE OR (Q)UIT");
  EXPECT_EQ(console.model.rowText(24).substr(53, 26), "PRESS (C)ONTINUE OR (Q)UIT");
  EXPECT_EQ(console.model.rowText(25), std::string(80, ' '));
}

TEST_F(OutputTest, TwoPrintTextsStayOnOneLine) {
  startRemoteCall(true, false);
  printText("AB");
  printText("CD");
  EXPECT_EQ(line.sent, "ABCD");
  EXPECT_EQ(console.model.rowText(1).substr(0, 4), "ABCD");
}

TEST_F(OutputTest, PositionBeforeADirectWriteStaysInForce) {
  startRemoteCall(true, false);
  terminalState.cursorRow = 4;
  terminalState.cursorColumn = 9;
  // Unlike printText, writeText does not clear the position, so B is sent to the same cell and
  // overwrites A.
  writeText("A", false);
  writeText("B", false);
  EXPECT_EQ(line.writes, (std::vector<std::string>{"\x1b[4;9HA", "\x1b[4;9HB"}));
  EXPECT_EQ(console.model.cell(4, 9).glyph, 'B');
  printText("C");
  // C still had the position and cleared it, so D goes out without a sequence.
  printText("D");
  EXPECT_EQ(line.writes.back(), "D");
}

TEST_F(OutputTest, LocalModeSendsNothingAndAlwaysWritesLocally) {
  startLocalCall(true);
  // Snoop off would keep the text from the local screen in a remote call; local mode overrides it.
  callerRecord.snoop = false;
  line.dropCarrier();  // no carrier check runs in local mode
  terminalState.textStyle = {6, 0, 1, 0};
  EXPECT_FALSE(endsDoor([] { printLine("Hi"); }));
  EXPECT_TRUE(line.writes.empty());
  EXPECT_TRUE(line.registerReads.empty());
  EXPECT_EQ(console.model.rowText(1).substr(0, 2), "Hi");
  EXPECT_EQ(console.model.cell(1, 1).foreground, 11);  // bright cyan, as PC 11
  EXPECT_EQ(console.model.cursorRow(), 2);
}

TEST_F(OutputTest, SnoopOffWritesNothingLocallyYetSetsTheLocalColours) {
  startRemoteCall(false, true);
  terminalState.textStyle = {1, 7, 1, 0};
  terminalState.cursorRow = 5;
  terminalState.cursorColumn = 5;
  clearScreen();
  printLine("Hi");
  EXPECT_EQ(console.model.rowText(1), std::string(80, ' '));
  EXPECT_EQ(console.model.rowText(5), std::string(80, ' '));
  EXPECT_EQ(console.model.rowText(25), std::string(80, ' '));  // no status line either
  EXPECT_EQ(console.model.cursorRow(), 1);
  EXPECT_EQ(console.model.cursorColumn(), 1);
  // Red 1 becomes PC 4, plus 8 for bright.
  EXPECT_EQ(console.model.foreground(), 12);  // bright red
  EXPECT_EQ(console.model.background(), 7);
}

TEST_F(OutputTest, ColourOffLeavesTheLocalColoursAlone) {
  startRemoteCall(true, false);
  // Colours that differ from the style's, so that any change made by the output would show.
  console.model.setColours(3, 5);
  terminalState.textStyle = {1, 7, 1, 0};
  printLine("Hi");
  EXPECT_EQ(console.model.foreground(), 3);
  EXPECT_EQ(console.model.background(), 5);
}

TEST_F(OutputTest, BeforeTheLineIsOpenOutputStaysLocal) {
  startRemoteCall(true, true);
  line.close();
  line.dropCarrier();
  terminalState.textStyle = {7, 0, 1, 0};
  EXPECT_FALSE(endsDoor([] { printLine("Error"); }));
  EXPECT_TRUE(line.writes.empty());
  // No register read means that the carrier was not even tested, which is why the dropped carrier
  // does not end the call here.
  EXPECT_TRUE(line.registerReads.empty());
  EXPECT_EQ(console.model.rowText(1).substr(0, 5), "Error");
  EXPECT_EQ(terminalState.textStyle.bright, 1);  // the colour flags change as in any remote output
}

// The sysop's chat, a hot key run at the next output's polling point, shows the caller
// the last text again: the text as the door gave it, however its bytes went out.
TEST_F(OutputTest, TheLastTextIsThereAtTheNextOutputsPollingPoint) {
  static std::string seen;
  enum class Caller { Colour, Utf8, Ascii, Local };
  struct Case {
    const char* name;
    Caller caller;
    void (*print)();
  } cases[] = {
      {"a caller in colour, placed", Caller::Colour, [] { placedText(5, 10, "caf\x82"); }},
      {"a UTF-8 caller", Caller::Utf8, [] { printLineInScripts("caf\x82", "caf\xc3\xa9"); }},
      {"an ASCII caller", Caller::Ascii, [] { printLine("caf\x82"); }},
      {"a local call", Caller::Local, [] { printLine("caf\x82"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.caller == Caller::Local) {
      freshCase();
      startLocalCall(true);
    } else {
      freshRemoteCall(true, c.caller == Caller::Colour);
    }
    callerCharset.utf8 = c.caller == Caller::Utf8;
    callerCharset.ascii = c.caller == Caller::Ascii;
    platform.pollingPoint = [] { seen = lastText(); };
    c.print();
    printLine("next");
    EXPECT_EQ(seen, "caf\x82");
    EXPECT_EQ(lastText(), "next");
    setLastText("k");  // a key typed into an answer
    printLine("");
    EXPECT_EQ(seen, "k");
  }
}

TEST_F(OutputTest, ChecksRunInOrderAndTheCarrierCheckOnlyAfterLineOutput) {
  // Static, so that the lambdas below can append to it without a capture.
  static std::string ran;
  ran.clear();
  // Drops the checks already installed, leaving just the three recorders.
  clearOutputChecks();
  // The first flag ties a check to output that went to the line, the second marks it as a time
  // check. That is why local mode skips "carrier " and writeTextWithoutTimeChecks skips the other
  // two.
  addOutputCheck({[](double) { ran += "carrier "; }, true});
  addOutputCheck({[](double) { ran += "limit "; }, false, true});
  addOutputCheck({[](double) { ran += "warning "; }, false, true});
  startRemoteCall();
  printLine("x");
  EXPECT_EQ(ran, "carrier limit warning ");
  ran.clear();
  writeTextUnchecked("y", true);
  EXPECT_EQ(ran, "");
  writeTextWithoutTimeChecks("w", true);
  EXPECT_EQ(ran, "carrier ");
  ran.clear();
  callerRecord.localMode = true;
  printLine("z");
  EXPECT_EQ(ran, "limit warning ");
}

// On the real clock the checks may be left out within one tick, but only while every
// check besides the time checks says it would pass: one that says not runs at every
// output, and a changed time limit runs the time checks at the next.
TEST_F(OutputTest, ChecksLeftOutWithinATickOnlyWhileTheyWouldPass) {
  struct CoarseClock : FakeClock {
    CoarseClock() { tickIsCoarseMonotonic_ = true; }
  } coarse;
  Clock* saved = std::exchange(platform.clock, &coarse);
  static std::string ran;
  static bool carrierStands;
  ran.clear();
  carrierStands = true;
  clearOutputChecks();
  addOutputCheck(
      {[](double) { ran += "carrier "; }, true, false, [](std::int64_t) { return carrierStands; }});
  addOutputCheck({[](double) { ran += "limit "; }, false, true});
  startRemoteCall();
  printLine("x");
  EXPECT_EQ(ran, "carrier limit ");  // never passed before: all run
  carrierStands = false;
  for (int i = 0; i < 3; ++i) {
    ran.clear();
    printLine("y");
    EXPECT_EQ(ran.substr(0, 8), "carrier ");
  }
  carrierStands = true;
  timeLimitChanged();
  ran.clear();
  printLine("z");
  EXPECT_NE(ran.find("limit"), std::string::npos);
  // A check that cannot tell runs every time.
  addOutputCheck({[](double) { ran += "other "; }, false});
  for (int i = 0; i < 3; ++i) {
    ran.clear();
    printLine("w");
    EXPECT_NE(ran.find("other"), std::string::npos);
  }
  platform.clock = saved;
}

TEST_F(OutputTest, InstalledChecksEndTheCallAtTheCarrierFirst) {
  startRemoteCall(true, false);
  // Must be set before startTimeLimit. With the limit negative and the carrier gone, both checks
  // have a reason to end the call, and the screen shows which came first.
  doorConfig.doorMinutes = -1;
  startTimeLimit();
  line.dropCarrier();
  EXPECT_TRUE(endsDoor([] { printLine("Hi"); }));
  EXPECT_EQ(line.sent, "Hi\r\n");  // sent all the same; no time-limit line after it
  // Row 2, because the line end after "Hi" had already moved the cursor down.
  EXPECT_EQ(console.model.rowText(2).substr(0, 21), "(**CARRIER DROPPED**)");
  EXPECT_EQ(line.closes, 1);
}

}  // namespace
}  // namespace zaq::test
