// DOS-style look-up of names: the exact name first, then a unique match in any case.
#include "files/file_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;

class FileLookUpTest : public DoorTest {};

TEST_F(FileLookUpTest, LookUpPrefersTheExactNameThenAUniqueCaseInsensitiveOne) {
  writeFile("door.sys", "x");
  EXPECT_EQ(lookUpFile("DOOR.SYS"), "door.sys");
  EXPECT_EQ(lookUpFile("door.sys"), "door.sys");
  EXPECT_EQ(lookUpFile("NOTHERE.TXT"), "NOTHERE.TXT");  // created under this name

  writeFile("DOOR.SYS", "y");
  EXPECT_EQ(lookUpFile("DOOR.SYS"), "DOOR.SYS");
  writeFile("Door.Sys", "z");
  EXPECT_EQ(lookUpFile("DOOR.sys"), "DOOR.sys");  // three candidates: none is chosen

  std::filesystem::create_directory(directory / "node1");
  writeFile("node1/dorinfo1.def", "x");
  EXPECT_EQ(lookUpFile("node1/DORINFO1.DEF"), "node1/dorinfo1.def");
  EXPECT_EQ(lookUpFile("nodir/DORINFO1.DEF"), "nodir/DORINFO1.DEF");
  std::string absolute = (directory / "DORINFO1.DEF").string();
  EXPECT_EQ(lookUpFile(absolute), absolute);

  // An absolute path as a host writes it: the last part in any case, directories as written.
  EXPECT_EQ(lookUpFile((directory / "node1/DORINFO1.DEF").string()),
            (directory / "node1/dorinfo1.def").string());
  std::string otherCaseDirectory = (directory / "NODE1/dorinfo1.def").string();
  EXPECT_EQ(lookUpFile(otherCaseDirectory), otherCaseDirectory);
}

// A directory whose entries take many reads of its listing: a match is found wherever
// it falls, and a second one still means that none is chosen.
TEST_F(FileLookUpTest, ALongDirectoryIsListedToItsEnd) {
  std::filesystem::create_directory(directory / "files");
  const std::string filler(200, 'f');
  for (int n = 0; n < 150; ++n) writeFile("files/" + filler + std::to_string(n), "");
  writeFile("files/bulletin.zaq", "x");
  EXPECT_EQ(lookUpFile("files/BULLETIN.ZAQ"), "files/bulletin.zaq");
  EXPECT_EQ(lookUpFile("files/" + std::string(200, 'F') + "149"), "files/" + filler + "149");
  writeFile("files/Bulletin.Zaq", "y");
  EXPECT_EQ(lookUpFile("files/BULLETIN.ZAQ"), "files/BULLETIN.ZAQ");
}

}  // namespace
}  // namespace zaq
