// The line a name makes: names of no usable line, and the serial port names in any
// letter case.
#include "setup/line_choice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/failure.h"
#include "core/line_name.h"
#include "line/serial_line.h"
#include "support/door_fixture.h"
#include "support/line_reading.h"

namespace zaq {
using test::failureOf;
using test::statusRegister;
namespace {

// makeRemoteLink gives an object even for a name it can't use. The failure comes only from `open`;
// until then the line reads as having no carrier, and `send` must pass without throwing.
TEST(LineNames, NamesOfNoUsableLineFailToOpenAndReadNoCarrier) {
  for (const char* name : {"COM0", "COM5", "com5", "", "LPT1", "/nonexistent/ttyS9"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<RemoteLink> line = makeRemoteLink(parseLineName(name));
    EXPECT_EQ(line->readIoPort(statusRegister) & modemStatusCarrier, 0);
    EXPECT_EQ(failureOf([&] { line->open(std::string(name) + ":19200,N,8,1,CS,DS,CD"); }),
              code::LineNotOpened);
    EXPECT_FALSE(line->isOpen());
    EXPECT_NO_THROW(line->send("nothing"));
  }
}

// The cast shows which class was made. Of these names only COM1 to COM4 give a SerialLine, and the
// whole name counts: COM12 must not pass as COM1 by its first four characters.
TEST(LineNames, SerialPortNamesInAnyCase) {
  for (const char* name : {"COM1", "com2", "Com3", "cOM4"})
    EXPECT_NE(dynamic_cast<SerialLine*>(makeRemoteLink(parseLineName(name)).get()), nullptr)
        << name;
  for (const char* name : {"COM0", "COM5", "COM12", "COMX"})
    EXPECT_EQ(dynamic_cast<SerialLine*>(makeRemoteLink(parseLineName(name)).get()), nullptr)
        << name;
}

}  // namespace
}  // namespace zaq
