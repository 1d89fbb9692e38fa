// A file replaced whole: a reader of the old file reads it to its end, the new file keeps
// the old one's mode, what is not a regular file is never replaced, and the two steps
// taken apart keep the size and time the first step left.
#include "news/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/door_directory.h"

namespace zaq {
namespace {

TEST(ReplaceFile, AReaderOfTheOldFileReadsItWholeAndTheModeStays) {
  DoorDirectory directory;
  std::string path = (directory.path() / "HEADLINE.ZAQ").string();
  directory.write("HEADLINE.ZAQ", std::string(100000, 'o'));
  ASSERT_EQ(chmod(path.c_str(), 0660), 0);
  // Run as root, the owner and group are given to the new file too.
  bool asRoot = getuid() == 0;
  if (asRoot) {
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  int reader = open(path.c_str(), O_RDONLY);
  char first[10];
  ASSERT_EQ(read(reader, first, sizeof first), 10);
  EXPECT_EQ(replaceFile(path, "new\r\n"), "");
  std::string rest(200000, '\0');
  ssize_t got = read(reader, rest.data(), rest.size());
  close(reader);
  EXPECT_EQ(got, 100000 - 10);
  EXPECT_EQ(rest.substr(0, static_cast<std::size_t>(got)), std::string(100000 - 10, 'o'));
  EXPECT_EQ(directory.read("HEADLINE.ZAQ"), "new\r\n");
  struct stat status {};
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0660u);
  if (asRoot) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  // Set-ID and sticky bits are not copied, whoever runs it.
  ASSERT_EQ(chmod(path.c_str(), 07755), 0);
  EXPECT_EQ(replaceFile(path, "newer\r\n"), "");
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
  // Nothing is left beside it.
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.path()))
    ++files;
  EXPECT_EQ(files, 1u);
}

// Taken apart, the old file stays until the second step, and the temporary already has
// the size, time and mode the file then has.
TEST(ReplaceFile, TheFirstStepLeavesTheOldFileAndTheSecondKeepsTheTemporarysSizeAndTime) {
  DoorDirectory directory;
  std::string path = (directory.path() / "HEADLINE.ZAQ").string();
  directory.write("HEADLINE.ZAQ", "old\r\n");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  Replacement replacement = writeReplacement(path, "the new one\r\n");
  ASSERT_EQ(replacement.error, "");
  EXPECT_EQ(directory.read("HEADLINE.ZAQ"), "old\r\n");
  struct stat written {};
  ASSERT_EQ(stat(replacement.temporary.c_str(), &written), 0);
  EXPECT_EQ(written.st_size, 13);
  EXPECT_EQ(written.st_mode & 07777, 0640u);
  EXPECT_EQ(finishReplacement(replacement), "");
  EXPECT_EQ(directory.read("HEADLINE.ZAQ"), "the new one\r\n");
  struct stat placed {};
  ASSERT_EQ(stat(path.c_str(), &placed), 0);
  EXPECT_EQ(placed.st_size, written.st_size);
  EXPECT_EQ(placed.st_mtim.tv_sec, written.st_mtim.tv_sec);
  EXPECT_EQ(placed.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
  EXPECT_EQ(placed.st_ino, written.st_ino);
  EXPECT_FALSE(directory.exists(std::filesystem::path(replacement.temporary).filename().string()));

  // A second step that fails removes the temporary and leaves the file.
  Replacement cut = writeReplacement(path, "x");
  ASSERT_EQ(cut.error, "");
  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  directory.write("HEADLINE.ZAQ/kept", "k");
  EXPECT_EQ(finishReplacement(cut),
            "cannot rename " + cut.temporary + " to " + path + ": Is a directory");
  EXPECT_FALSE(std::filesystem::exists(cut.temporary));
  EXPECT_TRUE(directory.exists("HEADLINE.ZAQ/kept"));
}

TEST(ReplaceFile, ALinkOrADirectoryIsNotReplacedAndAMissingDirectorySaysSo) {
  DoorDirectory directory;
  directory.write("target", "kept");
  std::filesystem::create_symlink(directory.path() / "target", directory.path() / "NEWS.ZAQ");
  std::string link = (directory.path() / "NEWS.ZAQ").string();
  EXPECT_EQ(replaceFile(link, "x"),
            link + " is not a regular file (a symbolic link), so it is not replaced");
  EXPECT_EQ(directory.read("target"), "kept");
  std::filesystem::create_directory(directory.path() / "LEGAL.ZAQ");
  std::string folder = (directory.path() / "LEGAL.ZAQ").string();
  EXPECT_EQ(replaceFile(folder, "x"),
            folder + " is not a regular file (a directory), so it is not replaced");
  std::string missing = (directory.path() / "gone" / "X").string();
  EXPECT_EQ(replaceFile(missing, "x"), "cannot create a temporary file in " +
                                           (directory.path() / "gone").string() +
                                           ": No such file or directory");
}

TEST(ReplaceFile, TheTemporariesOfACutReplacementAreRemovedAndNothingElse) {
  DoorDirectory directory;
  for (const char* name :
       {".HEADLINE.ZAQ.a1B2c3", ".HEADLINE.ZAQ.short", ".NEWS.ZAQ.a1B2c3", "HEADLINE.ZAQ"})
    directory.write(name, "x");
  removeLeftoverTemporaries((directory.path() / "HEADLINE.ZAQ").string());
  EXPECT_FALSE(directory.exists(".HEADLINE.ZAQ.a1B2c3"));
  EXPECT_TRUE(directory.exists(".HEADLINE.ZAQ.short"));
  EXPECT_TRUE(directory.exists(".NEWS.ZAQ.a1B2c3"));
  EXPECT_TRUE(directory.exists("HEADLINE.ZAQ"));
}

}  // namespace
}  // namespace zaq
