// The caller's size: the first sane source wins, nonsense is passed over and logged
// once, and the size in use is logged with its source when it is first known and
// whenever it changes.
#include "term/caller_screen.h"

#include <cstdlib>
#include <optional>

#include "core/door_state.h"
#include "files/call_log.h"
#include "support/door_fixture.h"

namespace zaq::test {
namespace {

// Offers the door a caller's screen size from several places and checks which one
// updateCallerScreen puts in callerScreen, and what it writes to the call log. The places are the
// sysop's fixed size, the report held by the line, the LINES and COLUMNS variables and the caller
// record's page length, with 24 by 80 when none will do. A test sets these first and then calls
// updateCallerScreen, again after each change, since the result is only renewed by that call.
// Environment values are the exception, as they hold for a whole call.
class CallerScreenTest : public DoorTest {
 protected:
  void TearDown() override {
    // Environment variables belong to the process and would outlast the test, so a size left here
    // could decide the result of a later one.
    unsetenv("LINES");
    unsetenv("COLUMNS");
    DoorTest::TearDown();
  }
  // The log's events, without the time and node.
  std::vector<std::string> events() {
    std::vector<std::string> lines;
    // The first 27 characters are cut off by position; a shorter line would make substr throw and
    // fail the test.
    for (const std::string& line : readLines(callLogName)) lines.push_back(line.substr(27));
    return lines;
  }
};

// The cases fix the order: the sysop's size, the line's report, the environment, the page length,
// the default. A report with a side out of range is dropped whole: 50 by 256 gives 24 by 80, not
// 50 by 80. A source that gives only one side has the other filled from the default, so LINES=50
// alone gives 50 by 80.
TEST_F(CallerScreenTest, TheFirstSaneSourceWins) {
  using Report = RemoteLink::ScreenReport;
  struct Case {
    const char* what;
    ScreenSetting setting;
    // Empty means that the line reports no size, which differs from a report of 0 by 0 that is
    // received and rejected.
    std::optional<Report> line;
    // A null pointer here or in columns means the variable is unset for the case.
    const char* lines;
    const char* columns;
    std::string pageLength;
    ScreenSize size;
    ScreenSource source;
  } cases[] = {
      {"nothing known",
       ScreenSetting::Auto,
       {},
       nullptr,
       nullptr,
       "",
       {24, 80},
       ScreenSource::Default},
      {"--screen over everything",
       ScreenSetting::Fixed,
       Report{{40, 100}, ScreenSource::Telnet},
       "50",
       "132",
       "30",
       {30, 90},
       ScreenSource::Option},
      {"telnet NAWS",
       ScreenSetting::Auto,
       Report{{40, 100}, ScreenSource::Telnet},
       "50",
       "132",
       "30",
       {40, 100},
       ScreenSource::Telnet},
      {"the terminal",
       ScreenSetting::None,
       Report{{37, 132}, ScreenSource::Terminal},
       "50",
       nullptr,
       "",
       {37, 132},
       ScreenSource::Terminal},
      {"NetRunner's 1x1 passed over",
       ScreenSetting::Auto,
       Report{{1, 1}, ScreenSource::Telnet},
       "50",
       "132",
       "30",
       {50, 132},
       ScreenSource::Environment},
      {"Maximus's 0x0 passed over",
       ScreenSetting::Auto,
       Report{{0, 0}, ScreenSource::Terminal},
       nullptr,
       nullptr,
       "30",
       {30, 80},
       ScreenSource::DropFile},
      {"LINES alone",
       ScreenSetting::Auto,
       {},
       "50",
       nullptr,
       "",
       {50, 80},
       ScreenSource::Environment},
      {"COLUMNS alone",
       ScreenSetting::Auto,
       {},
       nullptr,
       "40",
       "",
       {24, 40},
       ScreenSource::Environment},
      {"LINES that is no number",
       ScreenSetting::Auto,
       {},
       "tall",
       nullptr,
       "23",
       {23, 80},
       ScreenSource::DropFile},
      {"columns beyond 255",
       ScreenSetting::Auto,
       Report{{50, 256}, ScreenSource::Telnet},
       nullptr,
       nullptr,
       "",
       {24, 80},
       ScreenSource::Default},
      {"a page length of 19",
       ScreenSetting::Auto,
       {},
       nullptr,
       nullptr,
       "19",
       {24, 80},
       ScreenSource::Default},
      {"the smallest",
       ScreenSetting::Auto,
       Report{{20, 40}, ScreenSource::Telnet},
       nullptr,
       nullptr,
       "",
       {20, 40},
       ScreenSource::Telnet},
      {"the largest",
       ScreenSetting::Auto,
       Report{{255, 255}, ScreenSource::Telnet},
       nullptr,
       nullptr,
       "",
       {255, 255},
       ScreenSource::Telnet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The environment is read once in a call, so without a new call the later cases would still
    // see the variables of an earlier one.
    freshRemoteCall();
    doorConfig.screen = c.setting;
    // Set for every case, but it counts only under ScreenSetting::Fixed; the other cases show that
    // it is otherwise ignored.
    doorConfig.fixedScreen = {30, 90};
    line.screen = c.line;
    // The null branch also removes what the case before has set, and the final 1 lets setenv
    // replace an existing value.
    c.lines ? setenv("LINES", c.lines, 1) : unsetenv("LINES");
    c.columns ? setenv("COLUMNS", c.columns, 1) : unsetenv("COLUMNS");
    callerRecord.pageLength = c.pageLength;
    updateCallerScreen();
    EXPECT_EQ(callerScreen.size, c.size);
    EXPECT_EQ(callerScreen.source, c.source);
  }
}

// The host sets LINES and COLUMNS before the door starts: each call reads them once.
TEST_F(CallerScreenTest, TheEnvironmentIsReadOnceACall) {
  startRemoteCall();
  setenv("LINES", "50", 1);
  updateCallerScreen();
  // This change comes after the call's first reading, so the size stays 50 by 80; the 40 is seen
  // only once freshRemoteCall has begun another call.
  setenv("LINES", "40", 1);
  updateCallerScreen();
  EXPECT_EQ(callerScreen.size, (ScreenSize{50, 80}));
  freshRemoteCall();
  updateCallerScreen();
  EXPECT_EQ(callerScreen.size, (ScreenSize{40, 80}));
}

TEST_F(CallerScreenTest, ALocalCallIsThePcScreenUnlessTheSysopGivesASize) {
  startLocalCall();
  // A remote call would take 50 rows from this; a local one ignores it and stays at 24 by 80.
  setenv("LINES", "50", 1);
  updateCallerScreen();
  EXPECT_EQ(callerScreen.size, (ScreenSize{24, 80}));
  // The fixed size applies to a local call too, and an update in the middle of the call is enough
  // to bring it in.
  doorConfig.screen = ScreenSetting::Fixed;
  doorConfig.fixedScreen = {30, 90};
  updateCallerScreen();
  EXPECT_EQ(callerScreen.size, (ScreenSize{30, 90}));
  EXPECT_FALSE(std::filesystem::exists(directory / callLogName));  // the sysop's own screen
}

TEST_F(CallerScreenTest, TheLogTellsTheSizeInUseItsChangesAndEachSourcesNonsenseOnce) {
  startRemoteCall();
  line.screen = RemoteLink::ScreenReport{{1, 1}, ScreenSource::Telnet};
  updateCallerScreen();
  // Nothing has changed since the update before, so this one logs neither the rejected report nor
  // the size again.
  updateCallerScreen();
  line.screen = RemoteLink::ScreenReport{{40, 100}, ScreenSource::Telnet};
  updateCallerScreen();
  updateCallerScreen();
  line.screen = RemoteLink::ScreenReport{{25, 80}, ScreenSource::Telnet};
  updateCallerScreen();
  // This report differs from the earlier 1 by 1 but comes from the same source, so it is not
  // logged as nonsense a second time. The size does fall back from 25 by 80 to the default, and
  // that change is logged.
  line.screen = RemoteLink::ScreenReport{{0, 0}, ScreenSource::Telnet};
  updateCallerScreen();
  const std::string passedOver =
      "caller's screen: telnet NAWS gives 1 row, 1 column, outside 20 to 255 rows and 40 to 255 "
      "columns; not used";
  // Six updates leave five lines: the first writes two, the two repeats write none, and the other
  // three write one each. The first size is logged as "screen:" and later changes as "screen
  // now:".
  EXPECT_EQ(events(), (std::vector<std::string>{
                          passedOver,
                          "caller's screen: 24 rows, 80 columns (the default)",
                          "caller's screen now: 40 rows, 100 columns (telnet NAWS)",
                          "caller's screen now: 25 rows, 80 columns (telnet NAWS)",
                          "caller's screen now: 24 rows, 80 columns (the default)",
                      }));
}

}  // namespace
}  // namespace zaq::test
