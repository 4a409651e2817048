#include "screen/status.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

// An 80-column row of blanks with texts placed at their columns.
std::string Row(std::vector<std::pair<int, std::string>> pieces) {
  std::string row(80, ' ');
  for (const auto& [col, text] : pieces) row.replace(col - 1, text.size(), text);
  return row.substr(0, 80);
}

class StatusTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    RemoteAnsiCaller();  // the clock reads 18:00
    DoorSession& d = s();
    d.NodeNumber = 7;
    d.BaudRate = "19200";
    d.ErrorCorrected = 1;
    d.UserName = "JOHN SMITH";
    d.DropFileType = kPcboardSys;
    d.SysopFlag = "X";
    d.LogonTime = "17:45";
    d.LogonMinute = 17 * 60 + 45;
    d.DoorStartMinute = 17 * 60 + 50;
    d.StartTimeLeft = 60;
    d.LastCallDate = "12-01-93";
    d.SecurityLevel = 110;
    d.TimesOn = 5;
    d.Uploads = 3;
    d.Downloads = 12;
    d.CursorRow = 9;
    d.CursorCol = 33;
  }
  void SetTime(int day, int hour, int minute) {
    platform.sim().Set(DateTime{1993, 12, day, hour, minute, 0});
  }
};

TEST_F(StatusTest, RemoteCallerStatusBar) {
  DoorStatusLine();
  EXPECT_EQ(screen().RowText(24), Row({{1, "7 (19200E) JOHN SMITH"},
                                       {23, "Quartermoon BBS List Managerv3.0"},
                                       {71, " 15X17:45"}}));
  EXPECT_EQ(screen().RowText(25), Row({{1, "G (12-01-93)"},
                                       {15, "Sec(0)=110"},
                                       {27, "Times On= 5   Up:Dn=3:12"},
                                       {60, "HOME=Help"},
                                       {71, " 50"},
                                       {75, "18:00"}}));
  EXPECT_EQ(screen().At(24, 1).attr, 0x4E);
  EXPECT_EQ(screen().At(24, 2).attr, 0x4E) << "the space after a one-digit node";
  EXPECT_EQ(screen().At(24, 3).attr, 0x70);
  EXPECT_EQ(screen().At(24, 74).attr, 0xF0);
  EXPECT_EQ(screen().At(24, 80).attr, 0x70);
  EXPECT_EQ(screen().At(25, 1).attr, 0x70);
  EXPECT_EQ(screen().At(25, 80).attr, 0x70);
}

TEST_F(StatusTest, LocalCallAfterMidnightWithALongName) {
  DoorSession& d = s();
  d.NodeNumber = 12;
  d.LocalMode = 1;
  d.BaudRate = "LOCAL";
  d.UserName = "BARTHOLOMEW Q. ZYGMUNDOWICZ";
  d.DropFileType = kDoorSys;
  d.AnsiOn = 0;
  d.LastCallDate = "121093";
  d.SecurityLevel = 10;
  d.TimesOn = 1234;
  d.Uploads = d.Downloads = 0;
  d.LogonTime = "23:10";
  d.LogonMinute = 23 * 60 + 10;
  d.DoorStartMinute = 23 * 60 + 15;
  d.StartTimeLeft = 999;
  SetTime(11, 0, 40);
  DoorStatusLine();
  // The name runs past the centre, so the title follows it two columns on;
  // the minutes field then overwrites its last character.
  EXPECT_EQ(screen().RowText(24), Row({{1, "12(LOCAL) BARTHOLOMEW Q. ZYGMUNDOWICZ"},
                                       {40, "Quartermoon BBS List Managerv3."},
                                       {71, " 90"},
                                       {75, "23:10"}}));
  EXPECT_EQ(screen().RowText(25), Row({{1, "A (121093)"},
                                       {15, "Sec(0)=10"},
                                       {27, "Times On=1,234  Up:Dn=0:0"},
                                       {60, "HOME=Help"},
                                       {71, "914"},
                                       {75, "00:40"}}));
  EXPECT_EQ(screen().At(24, 2).attr, 0x4E);
  EXPECT_EQ(screen().At(24, 3).attr, 0x70);
  EXPECT_EQ(screen().At(24, 74).attr, 0x70) << "no sysop flag outside PCBoard formats";
}

TEST_F(StatusTest, TimeComputation) {
  struct {
    const char* name;
    int day, hour, minute;
    int logon, doorStart, startLeft, adjust;
    int nowMinute, doorMinutes, used, left;
  } cases[] = {
      {"Plain", 10, 18, 0, 1065, 1070, 60, 0, 1080, 10, 15, 50},
      {"SysopTookTime", 10, 18, 0, 1065, 1070, 60, 20, 1080, 10, 15, 30},
      {"SysopGaveTime", 10, 18, 0, 1065, 1070, 60, -10, 1080, 10, 15, 60},
      {"MoreTakenThanLeft", 10, 18, 0, 1065, 1070, 60, 100, 1080, 10, 15, 0},
      {"OneMinuteLeft", 10, 18, 0, 1065, 1070, 11, 0, 1080, 10, 15, 1},
      {"DoorCrossedMidnight", 11, 0, 10, 1430, 1435, 60, 0, 1450, 15, 20, 45},
      {"CallCrossedMidnightBeforeTheDoor", 11, 0, 10, 1430, 5, 60, 0, 10, 5, 20, 55},
      {"LongAfterMidnight", 11, 23, 30, 1430, 1435, 999, 0, 2850, 1415, 1420, 0},
  };
  for (const auto& c : cases) {
    DoorSession& d = s();
    d.LogonMinute = c.logon;
    d.DoorStartMinute = c.doorStart;
    d.StartTimeLeft = c.startLeft;
    d.TimeAdjust = c.adjust;
    SetTime(c.day, c.hour, c.minute);
    ComputeTime();
    EXPECT_EQ(d.NowMinute, c.nowMinute) << c.name;
    EXPECT_EQ(d.DoorMinutes, c.doorMinutes) << c.name;
    EXPECT_EQ(d.MinutesUsed, c.used) << c.name;
    EXPECT_EQ(d.TimeLeft, c.left) << c.name;
  }
}

TEST_F(StatusTest, MinuteFieldsEndAtColumn73) {
  struct {
    int logon, startLeft, adjust;
    const char* used;  // row 24, columns 70 to 73
    const char* left;  // row 25, columns 70 to 73
  } cases[] = {
      {1075, 60, 0, "   5", "  50"},   {1080, 1005, 0, "   0", " 995"},
      {1080, 1010, 0, "   0", "1000"}, {1080, 60, 500, "   0", "   0"},
      {100, 9999, 0, " 980", "9989"},  {1, 60, 0, "1079", "  50"},
  };
  for (const auto& c : cases) {
    s().LogonMinute = c.logon;
    s().StartTimeLeft = c.startLeft;
    s().TimeAdjust = c.adjust;
    DoorStatusLine();
    EXPECT_EQ(screen().RowText(24).substr(69, 4), c.used) << c.logon;
    EXPECT_EQ(screen().RowText(25).substr(69, 4), c.left) << c.startLeft << "-" << c.adjust;
  }
}

TEST_F(StatusTest, TimesOnPatterns) {
  struct {
    int timesOn;
    const char* shown;
  } cases[] = {
      {5, "Times On= 5   Up:Dn="},        {0, "Times On= 0   Up:Dn="},
      {-3, "Times On=-3   Up:Dn="},       {10, "Times On=10  Up:Dn="},
      {999, "Times On=999  Up:Dn="},      {1000, "Times On=1,000  Up:Dn="},
      {1234, "Times On=1,234  Up:Dn="},   {12345, "Times On=12,345  Up:Dn="},
      {32767, "Times On=32,767  Up:Dn="},
  };
  for (const auto& c : cases) {
    s().TimesOn = c.timesOn;
    DoorStatusLine();
    const std::string shown = c.shown;
    EXPECT_EQ(screen().RowText(25).substr(26, shown.size()), shown) << c.timesOn;
  }
}

TEST_F(StatusTest, ErrorCorrectionMarkOnlyForARemoteCall) {
  struct {
    int localMode, corrected;
    const char* shown;
  } cases[] = {{0, 1, "(19200E) "}, {0, -1, "(19200E) "}, {0, 0, "(19200) "}, {1, 1, "(19200) "}};
  for (const auto& c : cases) {
    s().LocalMode = c.localMode;
    s().ErrorCorrected = c.corrected;
    DoorStatusLine();
    const std::string shown = c.shown;
    EXPECT_EQ(screen().RowText(24).substr(2, shown.size()), shown);
  }
}

TEST_F(StatusTest, DrawingLeavesTheTextWindowAsItWas) {
  screen().ShowCursor(false);
  DoorStatusLine();
  EXPECT_EQ(screen().WindowTop(), 1);
  EXPECT_EQ(screen().WindowBottom(), 23);
  EXPECT_EQ(screen().Attr(), 0x0F);
  EXPECT_TRUE(screen().CursorVisible());
  EXPECT_EQ(screen().CursorRow(), 9);
  EXPECT_EQ(screen().CursorCol(), 33);
  EXPECT_EQ(s().HelpLineShown, 0);
}

TEST_F(StatusTest, LocalDisplayOffComputesButDrawsNothing) {
  s().LocalDisplay = 0;
  s().HelpLineShown = 1;
  const PcScreen before = screen();
  DoorStatusLine();
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(s().TimeLeft, 50);
  EXPECT_EQ(s().MinutesUsed, 15);
  EXPECT_EQ(s().HelpLineShown, 1);

  DoorHelpLine();
  EXPECT_TRUE(screen() == before);
  EXPECT_EQ(s().HelpLineShown, 0);
  DoorHelpLine();
  EXPECT_EQ(s().HelpLineShown, 1);
}

// --- Help bar

// The keys as a Linux terminal has them: Escape and a digit for a missing
// F-key, Ctrl-] to leave an attached console.
const std::string kPcboardKeys =
    "ALT-N=NEXT  ALT-X=DOS  \x18\x19=Time+-  \x1a\x1b=Level+-  Esc 1..0=F1..F10  Ctrl-]=Detach";
const std::string kOtherKeys =
    " \x18=Time+  \x19=Time-  \x1a=Level+  \x1b=Level-   Esc 1..0=F1..F10   Ctrl-]=Detach";

TEST_F(StatusTest, HelpBarForEachKindOfDropFile) {
  auto padded = [](std::string row) { return row + std::string(80 - row.size(), ' '); };
  struct {
    int type, node;
    std::string row24;
  } cases[] = {
      {kPcboardSys, 7, padded("7 " + kPcboardKeys)},
      {kUsersSys, 12, padded("12" + kPcboardKeys)},
      {kDoorSys, 7, padded("7 " + kOtherKeys)},
      {kNoDropFile, 12, padded("12" + kOtherKeys)},
  };
  for (const auto& c : cases) {
    s().DropFileType = c.type;
    s().NodeNumber = c.node;
    s().HelpLineShown = 0;
    DoorHelpLine();
    EXPECT_EQ(s().HelpLineShown, 1);
    EXPECT_EQ(screen().RowText(24), c.row24) << c.type;
    EXPECT_EQ(screen().At(24, 2).attr, 0x4E);
    EXPECT_EQ(screen().At(24, 3).attr, 0x70);
    EXPECT_EQ(screen().RowText(25).substr(0, 4), "  F3") << "row 25 starts at column 1";
  }
}

TEST_F(StatusTest, HelpBarToggles) {
  s().PrinterOn = -1;
  s().PageBell = 0;
  s().CallerAlarm = -1;
  DoorHelpLine();
  EXPECT_EQ(screen().RowText(25),
            Row({{1,
                  "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  "
                  "F10=Chat"}}));
  EXPECT_EQ(screen().WindowBottom(), 23);
  EXPECT_EQ(screen().CursorRow(), 9);
  EXPECT_TRUE(screen().CursorVisible());

  s().PrinterOn = 1;  // only -1 is on
  s().PageBell = -1;
  s().CallerAlarm = 0;
  DoorHelpLine();  // back to the status bar
  EXPECT_EQ(s().HelpLineShown, 0);
  EXPECT_EQ(screen().RowText(25).substr(59, 9), "HOME=Help");
  DoorHelpLine();
  EXPECT_EQ(screen().RowText(25).substr(10, 3), "[N]");
  EXPECT_EQ(screen().RowText(25).substr(22, 3), "[Y]");
  EXPECT_EQ(screen().RowText(25).substr(45, 3), "[N]");
}

}  // namespace
}  // namespace gatehouse::testing
