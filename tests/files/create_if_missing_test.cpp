// A missing file is created empty; an existing one is kept as it is.
#include "files/create_if_missing.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/door_fixture.h"

namespace zaq {
namespace {

using test::DoorTest;

class CreateIfMissingTest : public DoorTest {};

TEST_F(CreateIfMissingTest, CreateIfMissingKeepsAnExistingFile) {
  createIfMissing("NEW.ZAQ");
  EXPECT_TRUE(std::filesystem::exists(directory / "NEW.ZAQ"));
  EXPECT_EQ(readFile("NEW.ZAQ"), "");
  writeFile("old.zaq", "news\r\n");
  createIfMissing("OLD.ZAQ");
  EXPECT_EQ(readFile("old.zaq"), "news\r\n");
  EXPECT_FALSE(std::filesystem::exists(directory / "OLD.ZAQ"));
}

}  // namespace
}  // namespace zaq
