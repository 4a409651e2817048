// The whole door on the test platform: identity, start-up, welcome, menu,
// and every way out returning 0.
#include "app/qlist.h"

#include <gtest/gtest.h>

#include <string>

#include "app/list_fixture.h"

namespace qlist::testing {
namespace {

class QlistTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    WriteList("617-555-1234  Boston MA              The Hub BBS  &=!\r\n");
  }
  // The door starts from an empty session record and no connection.
  void FreshStart() {
    gatehouse::ResetSession();
    caller().Close();
  }
};

TEST_F(QlistTest, TheWelcomeStandsInBrownAtRowsTwoThreeAndFiveForSevenSeconds) {
  LocalSession();
  s().SysopName = "Pat Sysop";
  ShowWelcome();
  EXPECT_EQ(Row(2), "          Welcome To Version 3.0 of The Quartermoon BBS Lister");
  EXPECT_EQ(Row(3).substr(0, 10), "          ");
  EXPECT_NE(Row(3), std::string(Row(3).size(), ' '));
  EXPECT_EQ(Row(4), "");
  EXPECT_NE(Row(5).find("Pat Sysop"), std::string::npos) << Row(5);
  EXPECT_EQ(screen().At(2, 11).attr, 0x06);
  EXPECT_EQ(screen().At(5, 11).attr, 0x06);
  EXPECT_EQ(Now(), Sec(7));
}

TEST_F(QlistTest, ALocalSessionRunsFromStartUpToTheMenuAndQuits) {
  FreshStart();
  local().KeyAt(Sec(1), "q");  // pressed during the welcome, read by the menu
  EXPECT_EQ(RunQlist("local"), 0);
  EXPECT_EQ(s().DoorTitle, "Quartermoon BBS List Manager");
  EXPECT_EQ(s().DoorVersion, "v3.0");
  EXPECT_EQ(s().LocalMode, 1);
  EXPECT_EQ(Now(), Sec(7));
  bool returning = false;
  for (int row = 1; row <= 23; ++row)
    returning |= Row(row).find("Returning you to DOS") != std::string::npos;
  EXPECT_TRUE(returning);
}

TEST_F(QlistTest, ARuntimeErrorGoesToTheErrorTrapAndTheDoorStillReturnsZero) {
  FreshStart();
  std::filesystem::remove("BBSLIST.TXT");
  std::filesystem::create_directory("BBSLIST.TXT");  // there, but not readable as a list
  for (const char* key : {"s", "6", "1", "7", "\r"}) local().KeyAt(Sec(8), key);
  EXPECT_EQ(RunQlist("LOCAL"), 0);
  const std::string log = ReadFile("GHOUSE.ERR");
  EXPECT_EQ(log.rfind("Gatehouse: ERROR #  75  in Line 121", 0), 0u) << log;
}

}  // namespace
}  // namespace qlist::testing
