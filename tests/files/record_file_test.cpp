// Records of a fixed size by number, in a file that is never created.
#include "files/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/failure.h"
#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;
using test::failureOf;

class RecordFileTest : public DoorTest {};

TEST_F(RecordFileTest, RecordsByNumberAndNeverCreated) {
  // Three whole records and 100 bytes of a fourth, 484 bytes in all.
  writeFile("MESSAGES", std::string(128, '1') + std::string(128, '2') + std::string(128, '3') +
                            std::string(100, '4'));
  // Numbers start at 1, and the lower-case name finds MESSAGES.
  EXPECT_EQ(readRecord("messages", 1, 128), std::string(128, '1'));
  EXPECT_EQ(readRecord("MESSAGES", 3, 128), std::string(128, '3'));
  // Record 4 starts at byte 384 and would need 512 bytes, so the short rest is not returned.
  EXPECT_EQ(failureOf([] { readRecord("MESSAGES", 4, 128); }), code::InputPastEnd);  // partial
  EXPECT_EQ(failureOf([] { readRecord("MESSAGES", 5, 128); }), code::InputPastEnd);
  // This number times 128 does not fit in 64 bits; it must still count as past the end.
  EXPECT_EQ(failureOf([] { readRecord("MESSAGES", 0x7fffffffffffffffL, 128); }),
            code::InputPastEnd);
  EXPECT_EQ(failureOf([] { readRecord("NOFILE", 2, 128); }), code::FileNotFound);
  EXPECT_FALSE(std::filesystem::exists(directory / "NOFILE"));
}

}  // namespace
}  // namespace zaq
