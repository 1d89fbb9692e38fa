// Whether two descriptors are one file: one descriptor twice, a copy, two opens of one
// file, and the answers for two files and for a descriptor that is not open.
#include "platform/same_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/owned_fd.h"

namespace zaq {
namespace {

TEST(SameFile, OneFileHoweverItIsReached) {
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("same_file_test." + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::string first = (directory / "first").string(),
                    second = (directory / "second").string();
  const OwnedFd a{::open(first.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
  const OwnedFd again{::open(first.c_str(), O_RDONLY | O_CLOEXEC)};
  const OwnedFd copy{::dup(a.get())};
  const OwnedFd other{::open(second.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600)};
  const OwnedFd null{::open("/dev/null", O_RDWR | O_CLOEXEC)};
  const OwnedFd nullAgain{::open("/dev/null", O_RDONLY | O_CLOEXEC)};
  ASSERT_GE(other.get(), 0);
  ASSERT_GE(nullAgain.get(), 0);

  EXPECT_TRUE(sameFile(a.get(), a.get()));
  EXPECT_TRUE(sameFile(a.get(), again.get()));
  EXPECT_TRUE(sameFile(a.get(), copy.get()));
  EXPECT_TRUE(sameFile(null.get(), nullAgain.get()));
  EXPECT_FALSE(sameFile(a.get(), other.get()));
  EXPECT_FALSE(sameFile(a.get(), null.get()));
  EXPECT_FALSE(sameFile(a.get(), -1));
  int closed = ::dup(a.get());
  ::close(closed);
  EXPECT_FALSE(sameFile(closed, closed));  // not open: no file at all
  std::filesystem::remove_all(directory);
}

}  // namespace
}  // namespace zaq
