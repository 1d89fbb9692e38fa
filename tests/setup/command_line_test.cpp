// The command line's words: options anywhere in either form, every other word in the
// tail in its order (-1 and /C included), and the one-line errors of misuse.
#include "setup/command_line.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

TEST(CommandLine, OptionsAnywhereAndTheRestAsTheTail) {
  struct Case {
    std::vector<std::string> words;
    std::string tail;
    std::optional<std::string> dropFile, line, doorDir;
  } cases[] = {
      {{}, "", {}, {}, {}},
      {{"2", "/C=38400"}, "2 /C=38400", {}, {}, {}},
      {{"--drop-file", "/sbbs/node2/DOOR32.SYS", "2"}, "2", "/sbbs/node2/DOOR32.SYS", {}, {}},
      {{"2", "--line=SOCKET:5", "/C"}, "2 /C", {}, "SOCKET:5", {}},
      {{"-1", "--door-dir", "/bbs/doors/zaq", "/c"}, "-1 /c", {}, {}, "/bbs/doors/zaq"},
      {{"--line", "COM1", "--line=STDIO"}, "", {}, "STDIO", {}},  // the last one counts
      {{"--drop-file=a=b.sys"}, "", "a=b.sys", {}, {}},           // only the first = splits
      {{"3", "--", "--line", "x"}, "3 --line x", {}, {}, {}},     // -- ends the options
      {{" 3 ", "-x"}, " 3  -x", {}, {}, {}},                      // words kept as they are
      {{"", "", "2"}, "  2", {}, {}, {}},                         // empty words too
  };
  for (const Case& c : cases) {
    CommandLine result = parseCommandLine(c.words);
    std::string label = c.words.empty() ? "(none)" : c.words.front();
    EXPECT_EQ(result.error, "") << label;
    EXPECT_EQ(result.tail, c.tail) << label;
    EXPECT_EQ(result.dropFile, c.dropFile) << label;
    EXPECT_EQ(result.line, c.line) << label;
    EXPECT_EQ(result.doorDir, c.doorDir) << label;
    EXPECT_FALSE(result.help || result.version) << label;
  }
  EXPECT_EQ(parseCommandLine({"2", "--charset", "UTF-8"}).charset, CharsetSetting::Utf8);
  EXPECT_EQ(parseCommandLine({"--charset=auto", "2"}).charset, CharsetSetting::Auto);
  EXPECT_EQ(parseCommandLine({"2"}).charset, std::nullopt);
  EXPECT_EQ(parseCommandLine({"--send-timeout", "5", "2"}).sendTimeoutSeconds, 5);
  EXPECT_EQ(parseCommandLine({"--send-timeout=3600"}).sendTimeoutSeconds, 3600);
  EXPECT_EQ(parseCommandLine({"2"}).sendTimeoutSeconds, std::nullopt);
  EXPECT_TRUE(parseCommandLine({"2", "--help"}).help);
  EXPECT_TRUE(parseCommandLine({"-h"}).help);  // the one word
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-h", "2"}, {"2", "-h"}}) {
    CommandLine withNode = parseCommandLine(words);  // a word among others is the tail's, as before
    EXPECT_FALSE(withNode.help);
    EXPECT_EQ(withNode.tail, words[0] + " " + words[1]);
  }
  EXPECT_TRUE(parseCommandLine({"--version"}).version);
  EXPECT_EQ(parseCommandLine({"--charset", "ASCII"}).charset, CharsetSetting::Ascii);
  EXPECT_TRUE(parseCommandLine({"--del-erases", "2"}).delErases);
  EXPECT_FALSE(parseCommandLine({"2"}).delErases);
}

TEST(CommandLine, ScreenIsAutoOrRowsByColumns) {
  struct Case {
    std::string value;
    ScreenSetting setting;
    ScreenSize size;
  } cases[] = {
      {"auto", ScreenSetting::Auto, {}},         {"AUTO", ScreenSetting::Auto, {}},
      {"24x80", ScreenSetting::Fixed, {24, 80}}, {"50X132", ScreenSetting::Fixed, {50, 132}},
      {"20x40", ScreenSetting::Fixed, {20, 40}}, {"255x255", ScreenSetting::Fixed, {255, 255}},
  };
  for (const Case& c : cases) {
    CommandLine result = parseCommandLine({"--screen", c.value});
    EXPECT_EQ(result.error, "") << c.value;
    EXPECT_EQ(result.screen, c.setting) << c.value;
    if (c.setting == ScreenSetting::Fixed) {
      EXPECT_EQ(result.fixedScreen, c.size) << c.value;
    }
  }
  EXPECT_EQ(parseCommandLine({"2"}).screen, ScreenSetting::None);
  for (const char* wrong : {"19x80", "24x39", "256x80", "24x256", "24", "x80", "24x", "24x80x1",
                            "+24x80", "0024x80", " 24x80", "big"})
    EXPECT_EQ(parseCommandLine({"--screen", wrong}).error,
              std::string("--screen \"") + wrong +
                  "\" is not auto or ROWSxCOLUMNS (20 to 255 rows, 40 to 255 columns)")
        << wrong;
}

TEST(CommandLine, MisuseIsOneLineNamingTheOption) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus (zaqreader --help lists the options)"},
      {{"2", "--drop"},
       "unknown option --drop (zaqreader --help lists the options)"},  // no abbreviations
      {{"--LINE=COM1"}, "unknown option --LINE (zaqreader --help lists the options)"},
      {{"--line"}, "option --line needs a value: --line LINE"},
      {{"--drop-file="}, "option --drop-file needs a value: --drop-file PATH"},
      {{"--door-dir", "--line", "COM1"}, "option --door-dir needs a value: --door-dir DIR"},
      {{"--version=2"}, "option --version takes no value"},
      {{"--charset", "latin1"}, "--charset \"latin1\" is not cp437, utf-8, auto or ascii"},
      {{"--charset"}, "option --charset needs a value: cp437, utf-8, auto or ascii"},
      {{"--send-timeout", "0"}, "--send-timeout \"0\" is not a number of seconds from 1 to 3600"},
      {{"--send-timeout=3601"},
       "--send-timeout \"3601\" is not a number of seconds from 1 to 3600"},
      {{"--send-timeout", "1.5"},
       "--send-timeout \"1.5\" is not a number of seconds from 1 to 3600"},
      {{"--send-timeout"}, "option --send-timeout needs a value: --send-timeout SECONDS"},
  };
  for (const Case& c : cases) {
    CommandLine result = parseCommandLine(c.words);
    EXPECT_EQ(result.error, c.error) << c.words.back();
  }
}

TEST(CommandLine, UsageNamesEveryOption) {
  std::string usage = usageText();
  for (const char* option :
       {"--drop-file PATH", "--line LINE", "--door-dir DIR", "--charset SET",
        "--send-timeout SECONDS", "--screen SIZE", "--del-erases", "--help", "--version"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_NE(usage.find("\n  --send-timeout SECONDS  how long"), std::string::npos) << usage;
  EXPECT_EQ(versionText().find("zaqreader (ZAQ Reader) "), 0u);
}

}  // namespace
}  // namespace zaq
