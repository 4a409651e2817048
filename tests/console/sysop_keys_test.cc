#include "console/sysop_keys.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

#include "console/input.h"
#include "platform/key_decoder.h"
#include "screen/display.h"
#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

// An extended key of the local keyboard: a zero byte and the scan code.
std::string Ext(std::uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

constexpr std::uint8_t kAltXScan = 45, kAltNScan = 49, kAltAScan = 30;

// A caller on a plain terminal (what is sent is exactly what was echoed),
// an hour left, at 18:00:05 so that no half-minute redraw of the bars falls
// into a test's first seconds.
class SysopKeysTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    platform.sim().Set(DateTime{1993, 12, 10, 18, 0, 5});
    RemotePlainCaller();
    s().BbsSoftware = "PCBoard";
    s().DropFileType = kChainTxt;  // shutdown writes nothing back
    s().SecurityLevel = 100;
    s().PrinterOn = -1;
    s().PageBell = 1;  // neither -1 nor 0: a toggle makes it -1
    s().CallerAlarm = 0;
    s().SysopFlag = " ";
    GiveTime(60);
  }

  void GiveTime(int minutes) {
    const DateTime t = platform.sim().Now();
    s().DoorStartMinute = s().LogonMinute = t.hour * 60 + t.minute;
    s().StartTimeLeft = s().TimeLeft = minutes;
  }

  // Presses a local key outside any input, as DoorInput hands it over.
  SysopKeyResult Press(const std::string& key) { return HandleSysopKey(DoorKeyCode(key)); }

  // Fills the bar rows with a mark, to see whether they were drawn.
  void MarkBars() {
    for (int row = 24; row <= 25; ++row) {
      for (int col = 1; col <= 80; ++col) screen().PutCell(row, col, 'Z', 0x07);
    }
  }

  // Which bar rows 24 and 25 show: 'S' status, 'H' help, '-' the mark left
  // untouched.
  char Bar() {
    const std::string row25 = screen().RowText(25);
    if (row25 == std::string(80, 'Z')) return '-';
    if (row25.starts_with("  F3=Print[")) return 'H';
    if (row25.substr(59, 9) == "HOME=Help") return 'S';
    return '?';
  }

  // TimeLeft as the status bar shows it (right-aligned to column 73).
  std::string BarTimeLeft() { return screen().RowText(25).substr(70, 3); }

  bool AllBlank(int first_row, int last_row) {
    for (int row = first_row; row <= last_row; ++row) {
      for (int col = 1; col <= 80; ++col) {
        if (screen().At(row, col) != Cell{' ', 0x07}) return false;
      }
    }
    return true;
  }
};

const InputArgs kLine{.maxLen = 0, .timeout = 120, .echoFore = 15, .autoEnter = 0, .echo = 1};

struct KeyCase {
  const char* name;
  std::string key;
  DropFormat type;
  int timeAdjust;
  Long level;
  int printerOn, pageBell, callerAlarm;
  std::string sysopFlag;
  int helpLineShown;
  char bar;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class SysopKeyTableTest : public SysopKeysTest, public ::testing::WithParamInterface<KeyCase> {};

// Each key pressed in the middle of a half-typed line: it acts on the
// session and the bars at once, sends nothing to the caller and leaves the
// line as it was.
TEST_P(SysopKeyTableTest, ActsInTheMiddleOfAnInput) {
  const KeyCase& c = GetParam();
  s().DropFileType = c.type;
  MarkBars();
  caller().At(Sec(1), "ab");
  local().KeyAt(Sec(2), c.key);
  caller().At(Sec(3), "c\r");
  DoorInput(kLine);

  EXPECT_EQ(s().InputLine, "abc");
  EXPECT_EQ(Visible(caller().sent), Visible("abc\r\n"));
  EXPECT_EQ(s().TimeAdjust, c.timeAdjust);
  EXPECT_EQ(s().SecurityLevel, c.level);
  EXPECT_EQ(s().PrinterOn, c.printerOn);
  EXPECT_EQ(s().PageBell, c.pageBell);
  EXPECT_EQ(s().CallerAlarm, c.callerAlarm);
  EXPECT_EQ(s().SysopFlag, c.sysopFlag);
  EXPECT_EQ(s().HelpLineShown, c.helpLineShown);
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(s().ChatActive, 0);
  EXPECT_EQ(local().shells, 0);
  EXPECT_EQ(Bar(), c.bar) << screen().RowText(25);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SysopKeyTableTest,
    ::testing::Values(
        KeyCase{"UpGivesFiveMinutes", Ext(scan::kUp), kChainTxt, -5, 100, -1, 1, 0, " ", 0, 'S'},
        KeyCase{"DownTakesFiveMinutes", Ext(scan::kDown), kChainTxt, 5, 100, -1, 1, 0, " ", 0, 'S'},
        KeyCase{"RightRaisesTheLevel", Ext(scan::kRight), kChainTxt, 0, 101, -1, 1, 0, " ", 0, 'S'},
        KeyCase{"LeftLowersTheLevel", Ext(scan::kLeft), kChainTxt, 0, 99, -1, 1, 0, " ", 0, 'S'},
        KeyCase{"HomeShowsTheHelpBar", Ext(scan::kHome), kChainTxt, 0, 100, -1, 1, 0, " ", 1, 'H'},
        KeyCase{"F3FlipsThePrinter", Ext(scan::kF3), kChainTxt, 0, 100, 0, 1, 0, " ", 1, 'H'},
        KeyCase{"F4FlipsThePageBell", Ext(scan::kF4), kChainTxt, 0, 100, -1, -1, 0, " ", 1, 'H'},
        KeyCase{"F7FlipsTheAlarm", Ext(scan::kF7), kChainTxt, 0, 100, -1, 1, -1, " ", 1, 'H'},
        KeyCase{"AltXOnPcboardSys", Ext(kAltXScan), kPcboardSys, 0, 100, -1, 1, 0, "X", 0, 'S'},
        KeyCase{"AltNOnUsersSys", Ext(kAltNScan), kUsersSys, 0, 100, -1, 1, 0, "N", 0, 'S'},
        KeyCase{"AltXOnDoorSysOnlyRedraws", Ext(kAltXScan), kDoorSys, 0, 100, -1, 1, 0, " ", 0,
                'S'},
        KeyCase{"EscapeOutsideAChat", "\x1b", kChainTxt, 0, 100, -1, 1, 0, " ", 0, '-'},
        KeyCase{"F1Ignored", Ext(scan::kF1), kChainTxt, 0, 100, -1, 1, 0, " ", 0, '-'},
        KeyCase{"F6Ignored", Ext(scan::kF6), kChainTxt, 0, 100, -1, 1, 0, " ", 0, '-'},
        KeyCase{"PgUpIgnored", Ext(scan::kPgUp), kChainTxt, 0, 100, -1, 1, 0, " ", 0, '-'},
        KeyCase{"AltAIgnored", Ext(kAltAScan), kPcboardSys, 0, 100, -1, 1, 0, " ", 0, '-'}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(SysopKeysTest, UpThreeTimesShowsFifteenMinutesMore) {
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Press(Ext(scan::kUp)), SysopKeyResult::kGoOn);
  EXPECT_EQ(s().TimeAdjust, -15);
  EXPECT_EQ(s().TimeLeft, 75);
  EXPECT_EQ(BarTimeLeft(), " 75");
}

TEST_F(SysopKeysTest, ToggleTwiceShowsEachStateOnTheHelpBar) {
  Press(Ext(scan::kF3));
  EXPECT_EQ(s().PrinterOn, 0);
  EXPECT_EQ(screen().At(25, 12).ch, 'N');
  Press(Ext(scan::kF3));
  EXPECT_EQ(s().PrinterOn, -1);
  EXPECT_EQ(s().HelpLineShown, 1);  // shown again, not flipped back
  EXPECT_EQ(screen().At(25, 12).ch, 'Y');
}

TEST_F(SysopKeysTest, HomeFlipsBetweenTheBars) {
  const char expected[] = {'H', 'S', 'H'};
  for (char bar : expected) {
    Press(Ext(scan::kHome));
    EXPECT_EQ(Bar(), bar);
  }
}

TEST_F(SysopKeysTest, SysopFlagFlipsBackToABlank) {
  s().DropFileType = kPcboardSys;
  const struct {
    std::uint8_t scan;
    const char* flag;
  } presses[] = {{kAltXScan, "X"}, {kAltXScan, " "}, {kAltNScan, "N"}, {kAltXScan, "X"}};
  for (const auto& p : presses) {
    Press(Ext(p.scan));
    EXPECT_EQ(s().SysopFlag, p.flag);
  }
}

TEST_F(SysopKeysTest, LevelStaysAtTheEndsOfItsRange) {
  s().SecurityLevel = std::numeric_limits<Long>::max();
  Press(Ext(scan::kRight));
  EXPECT_EQ(s().SecurityLevel, std::numeric_limits<Long>::max());
  s().SecurityLevel = std::numeric_limits<Long>::min();
  Press(Ext(scan::kLeft));
  EXPECT_EQ(s().SecurityLevel, std::numeric_limits<Long>::min());
}

TEST_F(SysopKeysTest, TakingTimeBelowTwoMinutesEndsTheCallOnTheNextPass) {
  GiveTime(4);
  local().KeyAt(Sec(1), Ext(scan::kDown));
  caller().At(Sec(30), "x\r");  // never reached
  EXPECT_TRUE(Ends([&] { DoorInput(kLine); }));
  EXPECT_EQ(s().TimeLeft, 0);
  EXPECT_EQ(BarTimeLeft(), "  0");
  EXPECT_NE(caller().sent.find("Sorry, but your time has expired!"), std::string::npos)
      << Visible(caller().sent);
  EXPECT_LT(platform.sim().MonotonicMs(), Sec(30));
}

TEST_F(SysopKeysTest, F8SendsTheCallerBackWithTheGoodbye) {
  caller().At(Sec(1), "ab");
  local().KeyAt(Sec(2), Ext(scan::kF8));
  caller().At(Sec(3), "\r");  // never reached
  EXPECT_TRUE(Ends([&] { DoorInput(kLine); }));
  EXPECT_EQ(Visible(caller().sent),
            Visible("ab\r\n" + std::string(16, ' ') +
                    "Thank you for using Quartermoon BBS List Manager\r\n\r\n" +
                    std::string(23, ' ') + "Please wait while PCBoard reloads. \r\n"));
  EXPECT_FALSE(caller().IsOpen());  // released, the caller left connected
}

TEST_F(SysopKeysTest, LocalDisplayOffLeavesTheScreenAloneAndTheKeysWorking) {
  caller().At(Sec(1), "ab");
  local().KeyAt(Sec(2), Ext(scan::kF9));
  caller().At(Sec(3), "cd");
  for (std::uint8_t scan : {scan::kUp, scan::kF3, scan::kHome, kAltXScan}) {
    local().KeyAt(Sec(4), Ext(scan));
  }
  caller().At(Sec(5), "\r");
  DoorInput(kLine);

  EXPECT_EQ(s().InputLine, "abcd");
  EXPECT_EQ(caller().sent, "abcd\r\n");  // the caller's side goes on as before
  EXPECT_EQ(s().LocalDisplay, 0);
  EXPECT_EQ(s().TimeAdjust, -5);
  EXPECT_EQ(s().PrinterOn, 0);
  EXPECT_EQ(s().TimeLeft, 65);  // the time fields are still computed
  // Blank from the key on: no echo, no bar, the cursor hidden.
  EXPECT_TRUE(AllBlank(1, 25));
  EXPECT_FALSE(screen().CursorVisible());
}

TEST_F(SysopKeysTest, LocalDisplayOnBringsTheBarsBackButNotTheText) {
  DoorPrint("before", {.fore = 14, .row = 5, .col = 1});
  Press(Ext(scan::kF9));
  EXPECT_EQ(screen().WindowTop(), 1);
  EXPECT_EQ(screen().WindowBottom(), 25);
  DoorPrint("while off", {.fore = 14, .row = 6, .col = 1});
  EXPECT_TRUE(AllBlank(1, 25));

  s().CursorRow = 6;
  s().CursorCol = 10;
  Press(Ext(scan::kF9));
  EXPECT_EQ(s().LocalDisplay, -1);
  EXPECT_EQ(Bar(), 'S');
  EXPECT_EQ(screen().At(25, 1).attr, 0x70);
  EXPECT_TRUE(AllBlank(1, 23));  // shown again only as new output arrives
  EXPECT_EQ(screen().WindowTop(), 1);
  EXPECT_EQ(screen().WindowBottom(), 23);
  EXPECT_TRUE(screen().CursorVisible());
  EXPECT_EQ(screen().CursorRow(), 6);
  EXPECT_EQ(screen().CursorCol(), 10);

  DoorPrint("after", {.fore = 14});
  EXPECT_EQ(screen().RowText(6).substr(9, 5), "after");
}

// Bytes from the caller that look like sysop keys (a zero byte and a scan
// code, a terminal's arrow sequence, a lone Escape) are typed text or
// nothing: no time, no bar, no chat, no shell, no end of the call.
TEST_F(SysopKeysTest, CallersBytesNeverActAsSysopKeys) {
  const std::string lookalikes[] = {Ext(scan::kUp), Ext(scan::kF10), Ext(scan::kF5),
                                    Ext(scan::kF8), Ext(scan::kF9),  Ext(kAltXScan),
                                    "\x1b[A",       "\x1bOP",        "\x1b",
                                    "\x1b[21~",     Ext(scan::kHome)};
  for (const std::string& bytes : lookalikes) {
    SCOPED_TRACE(Visible(bytes));
    MarkBars();
    caller().sent.clear();
    const std::int64_t now = platform.sim().MonotonicMs();
    caller().At(now + Sec(1), bytes);
    caller().At(now + Sec(2), "\r");
    EXPECT_FALSE(Ends([&] { DoorInput(kLine); }));
    EXPECT_EQ(s().TimeAdjust, 0);
    EXPECT_EQ(s().LocalDisplay, -1);
    EXPECT_EQ(s().HelpLineShown, 0);
    EXPECT_EQ(local().shells, 0);
    EXPECT_EQ(caller().sent.find("CHAT"), std::string::npos);
    EXPECT_EQ(Bar(), '-');
  }
}

}  // namespace
}  // namespace gatehouse::testing
