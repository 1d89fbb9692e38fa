// The colour operation's sequences, local colours and style updates; the position
// sequence; the ANSI-to-PC colour table.
#include "term/colour.h"

#include "support/door_fixture.h"

namespace zaq::test {
namespace {

class ColourTest : public DoorTest {};

TEST_F(ColourTest, RemoteExamples) {
  struct Case {
    TextStyle before;
    const char* sent;
    int localForeground, localBackground;
    TextStyle after;
  };
  const Case cases[] = {
      {{7, 0, 1, 0}, "\x1b[37;40;1m", 15, 0, {7, 0, 1, 0}},
      {{0, 2, 1, 0}, "\x1b[30;42;1m", 8, 2, {0, 2, 1, 0}},
      {{4, 7, 0, 0}, "\x1b[34;47m", 1, 7, {4, 7, 1, 0}},
      {{3, 3, 1, 0}, "\x1b[33;40;1m", 14, 0, {3, 0, 1, 0}},
      {{0, 0, 0, 0}, "\x1b[37;40m", 7, 0, {7, 0, 1, 0}},
      {{1, 6, 0, 1}, "\x1b[31;46;5m", 20, 3, {1, 6, 1, 0}},
  };
  startRemoteCall();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sent + 1);
    TextStyle style = c.before;
    EXPECT_EQ(applyColour(style, false), c.sent);
    EXPECT_EQ(console.model.foreground(), c.localForeground);
    EXPECT_EQ(console.model.background(), c.localBackground);
    EXPECT_EQ(style.foreground, c.after.foreground);
    EXPECT_EQ(style.background, c.after.background);
    EXPECT_EQ(style.bright, c.after.bright);
    EXPECT_EQ(style.blink, c.after.blink);
  }
}

TEST_F(ColourTest, LocalOnlySetsLocalColoursSendsNothingAndClearsTheFlags) {
  startRemoteCall();
  TextStyle style{2, 2, 1, 1};
  EXPECT_EQ(applyColour(style, true), "");
  EXPECT_EQ(console.model.foreground(), 26);  // green, bright, blinking
  EXPECT_EQ(console.model.background(), 0);
  EXPECT_EQ(style.background, 0);
  EXPECT_EQ(style.bright, 0);
  EXPECT_EQ(style.blink, 0);
}

TEST(Colour, TranslationSwapsBitsZeroAndTwo) {
  for (int i = 0; i < 32; ++i) {
    int swapped = (i & ~5) | ((i & 1) << 2) | ((i & 4) >> 2);
    EXPECT_EQ(colourTranslation[i], swapped) << i;
  }
}

TEST(Colour, PositionSequenceFollowsWhatIsThere) {
  std::string bytes = "\x1b[37;44;1m";
  appendPositionSequence(bytes, 24, 28);
  EXPECT_EQ(bytes, "\x1b[37;44;1m\x1b[24;28H");
  struct Case {
    int row, column;
    const char* sequence;
  } cases[] = {{5, 30, "\x1b[5;30H"}, {1, 1, "\x1b[1;1H"}, {255, 255, "\x1b[255;255H"}};
  for (const Case& c : cases) {
    bytes.clear();
    appendPositionSequence(bytes, c.row, c.column);
    EXPECT_EQ(bytes, c.sequence);
  }
}

}  // namespace
}  // namespace zaq::test
