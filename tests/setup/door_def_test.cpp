// DOOR.DEF: its seven items in either form, read once per run, and a file that ends
// before the seventh.
#include "setup/door_def.h"

#include <filesystem>
#include <string>
#include <vector>

#include "core/door_state.h"
#include "core/failure.h"
#include "support/door_fixture.h"

namespace zaq {
namespace {

using DoorDefTest = test::DoorTest;

TEST_F(DoorDefTest, ItemsOnePerLineOrQuotedWithCommas) {
  struct Items {
    std::string sysopFirstName, sysopLastName, dropFilePath, comPort, bbsName,
        inactivityMinutesText;
    float doorMinutes;
  };
  struct Case {
    const char* name;
    std::string bytes;
    Items items;  // the seven items expected
  } cases[] = {
      {"DOOR.DEF",
       "Pat\r\nJones\r\nC:\\PCB\\DOOR.SYS\r\nCOM2\r\nTHE BBS\r\n5\r\n30\r\nextra\r\n",
       {"Pat", "Jones", "C:\\PCB\\DOOR.SYS", "COM2", "THE BBS", "5", 30}},
      {"DOOR.DEF",
       "\"Pat\",\"Jones\",DORINFO1.DEF,COM0\n\"Bits, Bytes and News\", 4 min ,12.5 minutes",
       {"Pat", "Jones", "DORINFO1.DEF", "COM0", "Bits, Bytes and News", "4 min", 12.5f}},
      // a lower-case name; item 7 not a number
      {"door.def", "a\nb\nc\nd\ne\nf\nlots\n", {"a", "b", "c", "d", "e", "f", 0}},
  };
  for (const Case& c : cases) {
    resetCallState();
    std::filesystem::remove(directory / "DOOR.DEF");
    writeFile(c.name, c.bytes);
    readDoorDef();
    const Items& want = c.items;
    EXPECT_EQ(doorConfig.sysopFirstName, want.sysopFirstName) << c.bytes;
    EXPECT_EQ(doorConfig.sysopLastName, want.sysopLastName) << c.bytes;
    EXPECT_EQ(doorConfig.dropFilePath, want.dropFilePath) << c.bytes;
    EXPECT_EQ(doorConfig.comPort, want.comPort) << c.bytes;
    EXPECT_EQ(doorConfig.bbsName, want.bbsName) << c.bytes;
    EXPECT_EQ(doorConfig.inactivityMinutesText, want.inactivityMinutesText) << c.bytes;
    EXPECT_EQ(doorConfig.doorMinutes, want.doorMinutes) << c.bytes;
  }
}

// The look-ahead, start-up and the set-up check share one reading: a DOOR.DEF changed
// after it is not read again until the next run (resetCallState).
TEST_F(DoorDefTest, ReadOncePerRun) {
  writeFile("DOOR.DEF", "Pat\r\nJones\r\nDOOR.SYS\r\nCOM1\r\nTHE BBS\r\n5\r\n30\r\n");
  EXPECT_EQ(doorDefFile().items.size(), 7u);
  writeFile("DOOR.DEF", "Kim\r\nLee\r\n");
  readDoorDef();
  EXPECT_EQ(doorConfig.sysopFirstName, "Pat");
  EXPECT_EQ(doorConfig.doorMinutes, 30);

  resetCallState();
  EXPECT_EQ(doorDefFile().items, (std::vector<std::string>{"Kim", "Lee"}));
  try {
    readDoorDef();
    ADD_FAILURE() << "a DOOR.DEF of two items was read whole";
  } catch (const DoorFailure& failure) {
    EXPECT_EQ(failure.code, code::InputPastEnd);
    EXPECT_STREQ(failure.what(), "DOOR.DEF ends before item 3 (drop file path); it needs 7 items");
  }
  EXPECT_EQ(doorConfig.sysopLastName, "Lee");  // the items before the failure are kept
  ASSERT_TRUE(doorDefFile().failure);
  EXPECT_EQ(doorDefFile().failure->code, code::InputPastEnd);

  resetCallState();
  std::filesystem::remove(directory / "DOOR.DEF");
  EXPECT_TRUE(doorDefFile().items.empty());
  ASSERT_TRUE(doorDefFile().failure);
  EXPECT_EQ(doorDefFile().failure->code, code::FileNotFound);
}

}  // namespace
}  // namespace zaq
