// The orderly end of a call: goodbye, the drop file written back, the port
// released.
#include "door/shutdown.h"

#include <filesystem>

#include "base/errors.h"
#include "console/watch.h"
#include "door/error_banner.h"
#include "dropfile/getsys.h"
#include "platform/serial.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

class ShutdownTest : public DoorTest, protected ScratchDir {
 protected:
  ShutdownTest() : ScratchDir("shutdown-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    s().BbsSoftware = "TestBBS";
  }
  // A session read from a 32-line DOOR.SYS whose line 19 gives 126 minutes.
  void DoorSysSession() {
    std::string file;
    for (int n = 1; n <= 32; ++n) {
      file += n == 1 ? "COM1:" : n == 2 ? "19200" : n == 19 ? "126" : "";
      file += "\r\n";
    }
    Write("door.sys", file);
    s().DropFilePath = "DOOR.SYS";
    ReadDropFile(kDoorSys);
    s().LocalDisplay = -1;
    s().DoorStartMinute = 18 * 60;  // the door started now
  }
  std::string Line19() {
    const std::string text = Read("door.sys");
    std::size_t at = 0;
    for (int n = 1; n < 19; ++n) at = text.find("\r\n", at) + 2;
    return text.substr(at, text.find("\r\n", at) - at);
  }
};

TEST_F(ShutdownTest, AnsiGoodbyeIsPlacedByTheCursor) {
  RemoteAnsiCaller();
  s().DropFileType = kChainTxt;  // nothing to write back
  EXPECT_TRUE(Ends([] { DoorShutdown("y"); }));
  EXPECT_EQ(Visible(caller().sent),
            Visible("\r\n"
                    "\x1b[2;16f\x1b[1;33;40mThank you for using \x1b[0m\x1b[1;31;40m"
                    "Quartermoon BBS List Manager\x1b[0m\x1b[1;33;40m\x1b[0m\r\n"
                    "\r\n"
                    "\x1b[4;23f\x1b[1;36;40mPlease wait while \x1b[0m\x1b[1;35;40mTestBBS"
                    "\x1b[0m\x1b[1;36;40m reloads.\x1b[0m"
                    "\x1b[4;57f\x1b[1;37;40m \x1b[0m\r\n"));
  EXPECT_EQ(caller().closes, 1);
}

TEST_F(ShutdownTest, PlainGoodbyeIsCentredByBlanksHalfToEven) {
  struct Case {
    std::string title, board;
    int pad1, pad2;
  } cases[] = {
      // "Thank YOU FOR USING " is 20 characters, "PLEASE WAIT WHILE  RELOADS." 27.
      {"Quartermoon BBS List Manager", "TestBBS", 16, 23},  // 48 and 34: no halves
      {std::string(29, 'T'), "Test BBS", 16, 22},           // 49: 15.5 -> 16; 35: 22.5 -> 22
      {std::string(27, 'T'), "  Board  ", 16, 24},          // 47: 16.5 -> 16; 32 trimmed
      {std::string(58, 'T'), "TestBB", 1, 24},              // 78: 1; 33: 23.5 -> 24
      {std::string(70, 'T'), "B", 1, 26},                   // capped at 78; 28: 26
  };
  for (const Case& c : cases) {
    DoorTest::SetUp();  // a fresh session record
    caller().sent.clear();
    RemotePlainCaller();
    s().DoorTitle = c.title;
    s().BbsSoftware = c.board;
    s().DropFileType = kGtuserBbs;
    EXPECT_TRUE(Ends([] { DoorShutdown("Y"); }));
    const std::string board = c.board == "  Board  " ? "Board" : c.board;
    EXPECT_EQ(caller().sent, "\r\n" + std::string(c.pad1, ' ') + "Thank you for using " + c.title +
                                 "\r\n\r\n" + std::string(c.pad2, ' ') + "Please wait while " +
                                 board + " reloads. \r\n")
        << c.title.size() << " " << c.board;
  }
}

TEST_F(ShutdownTest, OnlyYAsksForTheGoodbyeButEveryEndWritesTheDropFile) {
  for (const char* flag : {"N", "", "yes", "n"}) {
    DoorTest::SetUp();  // a fresh session record
    RemoteAnsiCaller();
    DoorSysSession();
    EXPECT_TRUE(Ends([&] { DoorShutdown(flag); })) << flag;
    EXPECT_EQ(caller().sent, "") << flag;
    EXPECT_EQ(Line19(), "126") << flag;
    std::filesystem::remove("door.sys");
  }
}

TEST_F(ShutdownTest, TheTimeLeftWrittenIsTheTimeLeftNow) {
  RemoteAnsiCaller();
  platform.sim().Set(DateTime{1993, 12, 10, 18, 0, 0});
  DoorSysSession();
  s().TimeLeft = 126;  // as the status bar last saw it
  platform.sim().Advance(Sec(10 * 60 + 30));
  EXPECT_TRUE(Ends([] { DoorShutdown("N"); }));
  EXPECT_EQ(Line19(), "116");
}

TEST_F(ShutdownTest, LocalFromTheCommandLineWritesNothing) {
  LocalSession();
  s().LocalCommand = 1;
  Write("door.sys", "untouched\r\n");
  s().DropFilePath = "DOOR.SYS";
  s().DropFileType = kDoorSys;
  EXPECT_TRUE(Ends([] { DoorShutdown("Y"); }));
  EXPECT_NE(screen().RowText(2).find("Returning you to DOS"), std::string::npos);
  EXPECT_EQ(Read("door.sys"), "untouched\r\n");
  EXPECT_EQ(screen().RowText(1).find("Thank"), std::string::npos);
}

TEST_F(ShutdownTest, LocalBecauseOfTheDropFileStillSaysGoodbyeAndWritesBack) {
  LocalSession();  // BaudRate "LOCAL" from DOOR.SYS; no LOCAL on the command line
  s().CommandTail = "QLIST.CFG";
  DoorSysSession();
  s().LocalMode = 1;
  EXPECT_TRUE(Ends([] { DoorShutdown("Y"); }));
  std::string shown;
  for (int row = 1; row <= 23; ++row) shown += screen().RowText(row);
  EXPECT_NE(shown.find("Thank you for using Quartermoon BBS List Manager"), std::string::npos);
  EXPECT_NE(shown.find("Please wait while TestBBS reloads."), std::string::npos);
  EXPECT_EQ(Line19(), "126");
  EXPECT_EQ(caller().opens, 0);
  EXPECT_EQ(caller().closes, 0);
}

TEST_F(ShutdownTest, NoDropFileReadShowsTheWritingError) {
  RemoteAnsiCaller();
  s().DropFileType = kNoDropFile;
  EXPECT_TRUE(Ends([] { DoorShutdown("N"); }));
  EXPECT_EQ(screen().Bells(), 1);
  EXPECT_EQ(screen().RowText(20).substr(19, 27), "Error writing System File!!");
  ExpectErrorBanner(screen());
  EXPECT_EQ(platform.sim().MonotonicMs(), Sec(4));
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(caller().closes, 1);
}

TEST_F(ShutdownTest, CarrierLostDuringTheGoodbyeWritesTheDropFileAndEnds) {
  RemoteAnsiCaller();
  DoorSysSession();
  s().BbsSoftware = "TestBBS";
  SetCarrierLossHandler(DoorCarrierLost);
  EnableCarrierLossEvent(true);
  // The caller hangs up once the first new line has gone out.
  caller().on_send = [this](std::string_view) { caller().HangUp(); };
  EXPECT_TRUE(Ends([] { DoorShutdown("Y"); }));
  EXPECT_EQ(caller().sent, "\r\n");
  EXPECT_EQ(screen().RowText(10).substr(19, 32), "Carrier lost ... Loading TestBBS");
  EXPECT_EQ(Line19(), "126");
  EXPECT_FALSE(CarrierLossEventEnabled());
  EXPECT_EQ(caller().closes, 1);
}

// Whatever ends a call ends it through the one shutdown where the call runs:
// the goodbye for a caller still there and not turned away at start-up, the
// drop file written back every time.
TEST_F(ShutdownTest, EveryWayACallEndsIsShutDownOnceWhereTheCallRuns) {
  const struct {
    CallEndReason reason;
    bool goodbye;
  } cases[] = {
      {CallEndReason::kCarrierLost, false},       {CallEndReason::kTimeExpired, true},
      {CallEndReason::kKeyboardInactivity, true}, {CallEndReason::kSysopExit, true},
      {CallEndReason::kDriverNotAnswering, true}, {CallEndReason::kOldDos, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    DoorTest::SetUp();
    s().BbsSoftware = "TestBBS";
    RemoteAnsiCaller();
    DoorSysSession();
    s().TimeAdjust = 5;  // the sysop took five minutes away
    caller().sent.clear();
    const int closes = caller().closes;
    bool after = false;
    EXPECT_TRUE(Ends([&] {
      RunCall([&] { throw CallEnd{c.reason}; });
      after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_EQ(caller().sent.find("Thank you for using") != std::string::npos, c.goodbye);
    EXPECT_EQ(Line19(), "121");
    EXPECT_EQ(caller().closes, closes + 1);
  }
}

}  // namespace
}  // namespace gatehouse::testing
