// What the operating system says of a file, as the door's failure codes.
#include "files/file_failure.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace zaq {
namespace {

TEST(FileFailureCode, OperatingSystemErrorsBecomeDoorCodes) {
  struct Case {
    int errnoValue;
    const char* path;
    int expected;
  } cases[] = {
      {ENOENT, "DOOR.DEF", 53}, {ENOENT, "/no/such/dir/DOOR.SYS", 76},
      {ENOTDIR, "A/B", 76},     {EACCES, "X", 70},
      {EPERM, "X", 70},         {EISDIR, "X", 75},
      {EIO, "X", 75},           {ENAMETOOLONG, "X", 52},
      {ENOSPC, "X", 61},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fileFailureCode(c.errnoValue, c.path), c.expected) << c.errnoValue;
}

}  // namespace
}  // namespace zaq
