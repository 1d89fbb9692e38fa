// The help's option lines: every help text starts in one column, two blanks after the
// longest option and its value's name.
#include "text/long_options.h"

#include <gtest/gtest.h>

namespace zaq {
namespace {

struct Option {
  LongOptionName spelling;
};

TEST(LongOptionsHelp, OneColumnTwoBlanksAfterTheLongestOption) {
  const Option options[] = {
      {{"check", "", "check and exit"}},
      {{"send-timeout", "SECONDS", "how long"}},
      {{"line", "LINE", "this line"}},
  };
  EXPECT_EQ(longOptionsHelp(std::span<const Option>(options)),
            "  --check                 check and exit\n"
            "  --send-timeout SECONDS  how long\n"
            "  --line LINE             this line\n");
}

}  // namespace
}  // namespace zaq
