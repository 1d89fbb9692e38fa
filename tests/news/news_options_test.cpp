// zaqnews's command line: both forms of a value, and the one-line message of each misuse.
#include "news/news_options.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

TEST(NewsOptions, ValuesInBothFormsAndTheFlags) {
  NewsOptions options =
      parseNewsOptions({"--door-dir", "/bbs/doors/zaq", "--state-dir=/var/lib/zaq", "--force",
                        "--quiet", "--print", "headline.zaq"});
  EXPECT_EQ(options.error, "");
  EXPECT_EQ(options.doorDir, "/bbs/doors/zaq");
  EXPECT_EQ(options.stateDir, "/var/lib/zaq");
  EXPECT_TRUE(options.force);
  EXPECT_TRUE(options.quiet);
  EXPECT_EQ(options.print, "headline.zaq");
}

TEST(NewsOptions, EachMisuseIsOneLine) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus (zaqnews --help lists the options)"},
      {{"--bo\x1b[2Jgus"}, "unknown option --bo?[2Jgus (zaqnews --help lists the options)"},
      {{"HEADLINE.ZAQ"}, "unexpected word \"HEADLINE.ZAQ\" (zaqnews --help lists the options)"},
      {{"--"}, "unexpected word \"--\" (zaqnews --help lists the options)"},
      {{"--force=yes"}, "option --force takes no value"},
      {{"--print"}, "option --print needs a value: --print BULLETIN"},
      {{"--door-dir="}, "option --door-dir needs a value: --door-dir DIR"},
      {{"--door-dir", "--quiet"}, "option --door-dir needs a value: --door-dir DIR"},
      {{"--check", "--print", "NEWS.ZAQ"}, "--check and --print do not go together"},
  };
  for (const Case& c : cases) EXPECT_EQ(parseNewsOptions(c.words).error, c.error) << c.words[0];
}

}  // namespace
}  // namespace zaq
