// The configuration text a line is opened with ("COM1:19200,N,8,1,CS,DS,CD"), taken
// apart into the speed and format a terminal device is set to.
#include "line/terminal_device.h"

#include <gtest/gtest.h>

#include <optional>

namespace zaq {
namespace {

TEST(LineSpec, ConfigurationTexts) {
  struct Case {
    const char* spec;
    std::optional<LineSettings> expected;
  };
  const Case cases[] = {
      {"COM1:19200,N,8,1,CS,DS,CD", LineSettings{19200, 'N', 8, 1}},
      {"COM2: 2400,E,7,1,CS,DS,CD", LineSettings{2400, 'E', 7, 1}},
      {"COM1:   14400,N,8,1,CS,DS,CD", LineSettings{14400, 'N', 8, 1}},
      {"/dev/ttyUSB0:115200,o,7,2", LineSettings{115200, 'O', 7, 2}},
      {"STDIO:9600", LineSettings{9600, 'N', 8, 1}},
      {"COM1:0,N,8,1,CS,DS,CD", std::nullopt},
      {"COM1:,N,8,1", std::nullopt},
      {"COM1:FAST,N,8,1", std::nullopt},
      {"COM1", std::nullopt},
      {"COM1:9600,X,8,1", std::nullopt},
      {"COM1:9600,N,9,1", std::nullopt},
      {"COM1:9600,N,8,3", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    std::optional<LineSettings> got = parseLineSpec(c.spec);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->speed, c.expected->speed);
    EXPECT_EQ(got->parity, c.expected->parity);
    EXPECT_EQ(got->dataBits, c.expected->dataBits);
    EXPECT_EQ(got->stopBits, c.expected->stopBits);
  }
}

}  // namespace
}  // namespace zaq
