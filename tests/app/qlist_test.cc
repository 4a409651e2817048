// The whole door on the test platform: identity, start-up, welcome, menu,
// and every way out returning 0.
#include "app/qlist.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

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

// The test suite's shorter welcome: one digit below seven shortens the wait;
// nothing lengthens it, and anything else leaves the seven seconds.
TEST_F(QlistTest, OnlyASingleDigitBelowSevenShortensTheWelcome) {
  const struct {
    const char* value;
    int seconds;
  } cases[] = {{nullptr, 7}, {"1", 1},  {"0", 0}, {"6", 6},  {"7", 7}, {"9", 7},
               {"12", 7},    {"-1", 7}, {"", 7},  {"1 ", 7}, {"x", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    LocalSession();
    if (c.value == nullptr) {
      unsetenv(kTestWelcomeSecondsVariable);
    } else {
      setenv(kTestWelcomeSecondsVariable, c.value, 1);
    }
    const auto before = Now();
    ShowWelcome();
    EXPECT_EQ(Now() - before, Sec(c.seconds));
  }
  unsetenv(kTestWelcomeSecondsVariable);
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

// A board's DOOR.SYS for JOHN Q SMITH on node 7, LF line ends.
std::string BoardDoorSys() {
  const std::map<int, std::string> lines = {
      {1, "COM1:"}, {2, "19200"}, {4, "7"},         {6, "Y"},      {10, "JOHN Q SMITH"},
      {15, "110"},  {16, "1234"}, {17, "12/01/93"}, {19, "60"},    {20, "GR"},
      {28, "3"},    {29, "12"},   {38, "Y"},        {44, "17:45"},
  };
  std::string out;
  for (int n = 1; n <= 52; ++n) {
    const auto it = lines.find(n);
    if (it != lines.end()) out += it->second;
    out += "\n";
  }
  return out;
}

// The sysop's screen at the moment the caller has the menu: the welcome is
// gone, the box stands in brown from column 13 on rows 2 to 11, and the
// status bar holds rows 24 and 25 in its own colours.
TEST_F(QlistTest, AtTheMenuTheSysopSeesTheBrownBoxAndTheStatusBar) {
  FreshStart();
  WriteFile("qlist.cfg", "DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  WriteFile("door.sys", BoardDoorSys());
  std::optional<gatehouse::PcScreen> atMenu;
  caller().on_send = [&](std::string_view bytes) {
    if (bytes.find("[6n") != std::string_view::npos) caller().At(Now() + Sec(0.2), "\x1b[1;1R");
    if (bytes.find("Choose Option Wanted") != std::string_view::npos && !atMenu) atMenu = screen();
  };
  caller().At(Sec(8), "q");
  EXPECT_EQ(RunQlist("QLIST.CFG /FD"), 0);
  ASSERT_TRUE(atMenu.has_value());
  const gatehouse::PcScreen& menu = *atMenu;

  const std::string edges = "\xC9\xBA\xC7\xBA\xBA\xBA\xBA\xBA\xBA\xC8";
  for (int row = 1; row <= 23; ++row) {
    SCOPED_TRACE(row);
    const bool boxRow = row >= 2 && row <= 11;
    for (int col = 1; col <= 80; ++col) {
      const gatehouse::Cell cell = menu.At(row, col);
      if (boxRow && col >= 13 && col <= 52) {
        EXPECT_EQ(cell.attr, 0x06) << col << ": brown on black";
      } else {
        EXPECT_EQ(cell.ch, ' ') << col << ": only the box stands in the text window";
      }
    }
    if (boxRow) {
      EXPECT_EQ(menu.At(row, 13).ch, static_cast<std::uint8_t>(edges[row - 2]));
    }
  }

  auto row = [&menu](int r) { return menu.RowText(r); };
  auto at = [](std::vector<std::pair<int, std::string>> pieces) {
    std::string line(80, ' ');
    for (const auto& [col, text] : pieces) line.replace(col - 1, text.size(), text);
    return line;
  };
  // The name ends on column 23, where the title would start: the title
  // follows it two columns on.
  EXPECT_EQ(row(24), at({{1, "7 (19200E) JOHN Q SMITH"},
                         {26, "Quartermoon BBS List Managerv3.0"},
                         {71, " 15"},
                         {75, "17:45"}}));
  EXPECT_EQ(row(25), at({{1, "G (12-01-93)"},
                         {15, "Sec(0)=110"},
                         {27, "Times On=1,234  Up:Dn=3:12"},
                         {60, "HOME=Help"},
                         {71, " 60"},
                         {75, "18:00"}}));
  for (int r = 24; r <= 25; ++r) {
    for (int col = 1; col <= 80; ++col) {
      const bool node = r == 24 && col <= 2;
      EXPECT_EQ(menu.At(r, col).attr, node ? 0x4E : 0x70) << r << "," << col;
    }
  }
  EXPECT_EQ(menu.WindowTop(), 1);
  EXPECT_EQ(menu.WindowBottom(), 23);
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

// A failure of the library below the door, not one of the door's own
// errors, still reaches the trap with the nearest code and is logged.
TEST_F(QlistTest, ALibraryFailureGoesToTheErrorTrapWithTheNearestCode) {
  const struct {
    const char* name;
    std::function<void()> fail;
    const char* logged;
  } cases[] = {
      {"no space", [] { throw std::system_error(ENOSPC, std::generic_category()); },
       "Gatehouse: ERROR #  61  in Line 0 "},
      {"out of range", [] { throw std::out_of_range("substr"); },
       "Gatehouse: ERROR #  9  in Line 0 "},
      {"other", [] { throw std::invalid_argument("stoi"); }, "Gatehouse: ERROR #  5  in Line 0 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshStart();
    std::filesystem::remove("GHOUSE.ERR");
    WriteFile("qlist.cfg", "DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    WriteFile("door.sys", BoardDoorSys());
    bool thrown = false;
    caller().on_send = [&](std::string_view bytes) {
      if (!thrown && bytes.find("Choose Option Wanted") != std::string_view::npos) {
        thrown = true;
        c.fail();
      }
    };
    EXPECT_EQ(RunQlist("QLIST.CFG /FD"), 0);
    caller().on_send = nullptr;
    const std::string log = ReadFile("GHOUSE.ERR");
    EXPECT_EQ(log.rfind(c.logged, 0), 0u) << log;
  }
}

}  // namespace
}  // namespace qlist::testing
