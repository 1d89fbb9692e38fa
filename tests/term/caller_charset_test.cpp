// The caller's character set: what a UTF-8 caller is sent, how its typing is read back
// into code page 437 (accents, characters without a PC form, broken sequences, the
// line limit), chat and snoop, and auto's question with the three kinds of terminal.
#include "term/caller_charset.h"

#include <csignal>

#include "core/door_state.h"
#include "platform/end_signals.h"
#include "support/door_fixture.h"
#include "sysop/hot_keys.h"
#include "term/input.h"
#include "term/output.h"
#include "term/terminal_state.h"
#include "text/code_page_437.h"

namespace zaq::test {
namespace {

using namespace std::string_literals;

const std::string cCedilla = "\xc3\x87";      // Ç, code page 437 byte 128
const std::string eAcute = "\xc3\xa9";        // é, code page 437 byte 130
const std::string euroSign = "\xe2\x82\xac";  // €, not in code page 437

class CallerCharsetTest : public DoorTest {
 protected:
  void startUtf8Call(bool snoop = true) {
    startRemoteCall(snoop, false);
    doorConfig.charset = CharsetSetting::Utf8;
    chooseCallerCharset();
  }
};

TEST_F(CallerCharsetTest, Cp437SendsEveryByteUnchanged) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(callerBytes(all), all);
}

TEST_F(CallerCharsetTest, Utf8TranslatesTextAndKeepsSequencesAndLineControls) {
  callerCharset.utf8 = true;
  struct Case {
    std::string text, sent;
  };
  const Case cases[] = {
      {"\xdb\xde\xb0\xc9\xcd\xbb", "\u2588\u2590\u2591\u2554\u2550\u2557"},
      {"caf\x82 \x9c"
       "5",
       "caf\u00e9 \u00a35"},
      {"\x0c", "\x1b[H\x1b[2J"},
      {"\x1b[1;37;44m\x1b[10;30HThe\x1b[0m", "\x1b[1;37;44m\x1b[10;30HThe\x1b[0m"},
      {"\x1b[0m\xdb", "\x1b[0m\u2588"},  // a byte after the final one is text again
      {"\x07\r\n\x08 \x08", "\x07\r\n\x08 \x08"},
      {"\x01\x03\x1d\x7f", "\u263a\u2665\u2194\u2302"},  // as the sysop's screen shows them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(callerBytes(c.text), c.sent);
  }
  for (int byte = 128; byte < 256; ++byte)
    EXPECT_EQ(callerBytes(std::string(1, static_cast<char>(byte))),
              codePage437Utf8(static_cast<unsigned char>(byte)));
}

TEST_F(CallerCharsetTest, OutputReachesTheCallerTranslatedAndTheSysopUnchanged) {
  startUtf8Call();
  terminalState.ansiColour = true;
  terminalState.textStyle = TextStyle{7, 1, 1, 0};
  clearScreen();
  printLine("\xdb\xdb Menu");
  EXPECT_EQ(line.sent,
            "\x1b[37;41;1m\x1b[H\x1b[2J\r\x1b[0m\n"
            "\x1b[37;41;1m\u2588\u2588 Menu\r\x1b[0m\n"s);
  EXPECT_EQ(console.model.rowText(2).substr(0, 7), "\xdb\xdb Menu");
}

TEST_F(CallerCharsetTest, Utf8TypingIsReadAsCodePage437) {
  struct Case {
    std::string typed, answer, echo;
  };
  const Case cases[] = {
      // Ç is byte 128 and kept; é is byte 130, which a line drops, as from a cp437 caller.
      {"N" + cCedilla + "O" + eAcute + "\r", "N\x80O", "N" + cCedilla + "O\r\n"},
      {"5" + euroSign + "\u263a\r", "5??", "5??\r\n"},
      // broken: a lead byte cut short, a lone continuation byte, an overlong form,
      // a surrogate, a byte that begins nothing; the next byte is read on its own
      {"\xc3"
       "A\xa9"
       "B\xc0\x80\xed\xa0\x80\xff"
       "C\r",
       "ABC", "ABC\r\n"},
      {"\xe2\x82" + eAcute.substr(0, 1) + cCedilla + "\r", "\x80", cCedilla + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    resetCallState();
    line.sent.clear();
    startUtf8Call();
    line.type(c.typed);
    EXPECT_EQ(readLine(), c.answer);
    EXPECT_EQ(line.sent, c.echo);
  }
}

TEST_F(CallerCharsetTest, TheLineLimitCountsCharactersAndABrokenSequenceAtItIsDropped) {
  startUtf8Call(false);
  std::string typed;
  for (int i = 0; i < 255; ++i) typed += cCedilla;
  line.type(typed +
            "\xe2\x82"
            "B\xc3\r");
  EXPECT_EQ(readLine(), std::string(255, '\x80'));
  // the 256th key is echoed and not stored; the broken sequences show nothing
  EXPECT_EQ(line.sent, typed + "B\r\n");
}

TEST_F(CallerCharsetTest, ChatAndSnoopShowTheSameCharactersOnBothSides) {
  startUtf8Call(true);
  console.pressHotKey(HotKey::F10);
  line.type(eAcute + euroSign + "\xc3", 1);
  console.type("\x82\xdb", 2);
  line.type("\x1b", 3);
  pollingPoint();
  const std::string banner = "\r\n\r\nYo!  This is Pat,\r\n";
  const std::string end = "\r\nChat mode terminated\r\n\r\n";
  EXPECT_EQ(line.sent, banner + eAcute + "?" + eAcute + "\u2588" + end);
  EXPECT_NE(console.written.find("\x82?\x82\xdb"), std::string::npos) << console.written;
}

TEST_F(CallerCharsetTest, AutoDecidesByTheColumnsTheCharacterMoved) {
  struct Case {
    const char* terminal;
    std::string answers;
    bool utf8;
    std::string erase;
    const char* description;
  };
  const Case cases[] = {
      {"UTF-8", "\x1b[3;5R\x1b[3;6R", true, "\x1b[3;5H \x1b[3;5H",
       "utf-8 (auto: the terminal moved 1 column)"},
      {"8-bit", "\x1b[3;5R\x1b[3;7R", false, "\x1b[3;5H  \x1b[3;5H",
       "cp437 (auto: the terminal moved 2 columns)"},
      {"silent", "", false, "\b\b  \b\b", "cp437 (auto: no answer from the terminal)"},
      {"one answer", "\x1b[1;1R", false, "\x1b[1;1H  \x1b[1;1H",
       "cp437 (auto: no answer from the terminal)"},
      {"garbled answers", "\x1b[3;;6R\x1b[;R", false, "\b\b  \b\b",
       "cp437 (auto: no answer from the terminal)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.terminal);
    resetCallState();
    line.sent.clear();
    startRemoteCall(false, false);
    doorConfig.charset = CharsetSetting::Auto;
    line.type(c.answers);
    double start = clock.monotonicSeconds();
    chooseCallerCharset();
    double waited = clock.monotonicSeconds() - start;
    EXPECT_EQ(callerCharset.utf8, c.utf8);
    EXPECT_EQ(line.sent, "\x1b[6n" + eAcute + "\x1b[6n" + c.erase);
    EXPECT_EQ(callerCharsetDescription(), c.description);
    if (occurrences(c.answers, "R") == 2)
      EXPECT_LT(waited, 0.5);
    else
      EXPECT_GE(waited, 1.0);
    line.type("Y\r");
    EXPECT_EQ(readLine(), "Y");
  }
}

TEST_F(CallerCharsetTest, AnswersThatComeLateNeverReachAPrompt) {
  startRemoteCall(false, false);
  doorConfig.charset = CharsetSetting::Auto;
  line.type("\x1b[24;1R", 1.5);
  line.type(
      "\x1b[24;3R"
      "2;0\r",
      1.6);
  chooseCallerCharset();
  EXPECT_FALSE(callerCharset.utf8);
  EXPECT_EQ(readLine(), "2");
  EXPECT_EQ(readLine(), "0");
}

// A terminal that never answered: what the caller types after the probe is keys,
// escape sequences too, except one whole answer that comes a little late.
TEST_F(CallerCharsetTest, AfterAnUnansweredProbeEscapeSequencesAreKeys) {
  startRemoteCall(false, false);
  doorConfig.charset = CharsetSetting::Auto;
  chooseCallerCharset();
  auto keys = [] {
    std::string got;
    while (std::optional<unsigned char> key = receiveCallerKey()) got += static_cast<char>(*key);
    return got;
  };
  struct Case {
    const char* typed;
    std::string typedBytes, keys;
    double later;  // seconds after the case before
  } cases[] = {
      {"right arrow", "\x1b[C", "\x1b[C", 0.1},
      {"a lone ESC", "\x1b", "\x1b", 0.1},
      {"an answer cut short", "\x1b[12;", "\x1b[12;", 0.1},
      {"a broken answer", "\x1b[1;;2Rx", "\x1b[1;;2Rx", 0.1},
      {"a late answer",
       "\x1b[3;5R"
       "2",
       "2", 0.1},
      {"an answer long after the probe", "\x1b[3;6R", "\x1b[3;6R", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    clock.advance(c.later);
    line.type(c.typedBytes);
    EXPECT_EQ(keys(), c.keys);
  }
}

// A line on which every byte read takes a millisecond, as on a caller who floods.
class LineThatTakesTime : public FakeLine {
 public:
  explicit LineThatTakesTime(FakeClock& clock) : FakeLine(clock), clock_(clock) {}
  unsigned char receiveByte() override {
    clock_.advance(0.001);
    return FakeLine::receiveByte();
  }

 private:
  FakeClock& clock_;
};

// A caller who sends "ESC [" all through auto's question, more than the door reads in
// its second: the question is given up when its second is over.
TEST_F(CallerCharsetTest, AFloodHoldsTheQuestionNoLongerThanItsSecond) {
  LineThatTakesTime flooded(clock);
  platform.line = &flooded;
  startRemoteCall(false, false);
  flooded.open("COM1:2400");
  doorConfig.charset = CharsetSetting::Auto;
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += "\x1b[";
  flooded.type(flood);
  const double start = clock.monotonicSeconds();
  chooseCallerCharset();
  EXPECT_LE(clock.monotonicSeconds() - start, 1.1);
  EXPECT_GT(flooded.bytesWaiting(), 2000);
  EXPECT_FALSE(callerCharset.utf8);
  platform.line = &line;
}

// An end signal during auto's question ends the call at once, however much the caller
// has still waiting on the line.
TEST_F(CallerCharsetTest, AnEndSignalEndsTheQuestionAmidAFlood) {
  startRemoteCall(false, false);
  doorConfig.charset = CharsetSetting::Auto;
  std::string flood;
  for (int i = 0; i < 2000; ++i) flood += "\x1b[";
  line.type(flood);
  endSignal = SIGTERM;
  EXPECT_TRUE(endsDoor([] { chooseCallerCharset(); }));
  endSignal = 0;
  EXPECT_GT(line.bytesWaiting(), 2000);
}

// An ASCII terminal gets no byte above 127: the door's bars and edges as look-alikes,
// a bulletin's letters without their accents; the rest as for code page 437.
TEST_F(CallerCharsetTest, AsciiSendsLookAlikesForEveryByteAbove127) {
  callerCharset.ascii = true;
  EXPECT_EQ(callerBytes("\xdb\xde\xb0\xc9\xcd\xbb caf\x82 \x9c"
                        "5 \x1b[10;30H\x0c\x07\r\n\x08 \x08"),
            "###+=+ cafe L5 \x1b[10;30H\x0c\x07\r\n\x08 \x08");
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string sent = callerBytes(all);
  EXPECT_EQ(sent.substr(0, 128), all.substr(0, 128));
  EXPECT_EQ(sent.find_first_of(all.substr(128)), std::string::npos);
}

// DOOR.SYS line 20 "7E" (Synchronet's 7-bit terminal) chooses ascii unless --charset
// is given, which wins.
TEST_F(CallerCharsetTest, ASevenBitDoorSysChoosesAsciiUnlessCharsetIsGiven) {
  struct Case {
    bool asciiTerminal;
    bool given;
    CharsetSetting setting;
    bool ascii, utf8;
    std::string description;
  } cases[] = {
      {true, false, CharsetSetting::Cp437, true, false, "ascii (DOOR.SYS line 20 says 7E)"},
      {true, true, CharsetSetting::Utf8, false, true, "utf-8"},
      {true, true, CharsetSetting::Cp437, false, false, "cp437"},
      {false, true, CharsetSetting::Ascii, true, false, "ascii"},
      {false, false, CharsetSetting::Cp437, false, false, "cp437"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    freshRemoteCall(false, false);
    callerRecord.asciiTerminal = c.asciiTerminal;
    doorConfig.charsetGiven = c.given;
    doorConfig.charset = c.setting;
    chooseCallerCharset();
    EXPECT_EQ(callerCharset.ascii, c.ascii);
    EXPECT_EQ(callerCharset.utf8, c.utf8);
    EXPECT_EQ(callerCharsetDescription(), c.description);
    EXPECT_EQ(line.sent, "");
  }
}

TEST_F(CallerCharsetTest, NothingIsAskedOrTranslatedWithoutAuto) {
  for (CharsetSetting setting : {CharsetSetting::Cp437, CharsetSetting::Utf8}) {
    resetCallState();
    line.sent.clear();
    startRemoteCall(false, false);
    doorConfig.charset = setting;
    chooseCallerCharset();
    EXPECT_EQ(callerCharset.utf8, setting == CharsetSetting::Utf8);
    EXPECT_EQ(line.sent, "");
  }
  resetCallState();
  startLocalCall();
  doorConfig.charset = CharsetSetting::Auto;
  chooseCallerCharset();
  EXPECT_FALSE(callerCharset.utf8);
  EXPECT_EQ(line.sent, "");
}

}  // namespace
}  // namespace zaq::test
