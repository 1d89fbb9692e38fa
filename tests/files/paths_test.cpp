// Paths taken apart and made absolute as text: the cases the door meets in a drop
// file's name and in the DOS-style look-up of a file in its directory.
#include "files/paths.h"

#include <string>

#include "gtest/gtest.h"

namespace zaq {
namespace {

TEST(PathsTest, TakesAPathApart) {
  struct Case {
    std::string path, directory, lastPart;
  };
  for (const Case& c :
       {Case{"DOOR.SYS", "", "DOOR.SYS"}, Case{"node1/DOOR.SYS", "node1", "DOOR.SYS"},
        Case{"/DOOR.SYS", "/", "DOOR.SYS"}, Case{"a//b", "a", "b"},
        Case{"/bbs/node1/", "/bbs/node1", ""}, Case{"", "", ""}}) {
    EXPECT_EQ(directoryOf(c.path), c.directory) << c.path;
    EXPECT_EQ(lastPartOf(c.path), c.lastPart) << c.path;
  }
  EXPECT_EQ(joinPath("", "x"), "x");
  EXPECT_EQ(joinPath("/", "x"), "/x");
  EXPECT_EQ(joinPath("a", "x"), "a/x");
}

TEST(PathsTest, ResolvesDotsAgainstTheCurrentDirectory) {
  std::string here = currentDirectory();
  ASSERT_EQ(here.front(), '/');
  std::string above = directoryOf(here);
  struct Case {
    std::string path, absolute;
  };
  for (const Case& c : {Case{"DOOR.SYS", here + "/DOOR.SYS"},
                        Case{"./temp//2/./DOOR.SYS", here + "/temp/2/DOOR.SYS"},
                        Case{"../node1/DOOR.SYS", joinPath(above, "node1/DOOR.SYS")},
                        Case{"/bbs/../node1/./x", "/node1/x"}, Case{"/../x", "/x"}, Case{"/", "/"}})
    EXPECT_EQ(absolutePath(c.path), c.absolute) << c.path;
  EXPECT_TRUE(isDirectory(here));
  EXPECT_FALSE(isDirectory(here + "/no such directory"));
}

}  // namespace
}  // namespace zaq
