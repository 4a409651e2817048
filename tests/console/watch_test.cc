#include "console/watch.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "console/input.h"
#include "platform/real_platform.h"
#include "platform/serial.h"
#include "platform/signals.h"
#include "screen/delay.h"
#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

class WatchTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    RemotePlainCaller();
    s().BbsSoftware = "PCBoard";
    s().DropFileType = kChainTxt;  // shutdown writes nothing back
    GiveTime(60);
  }

  void GiveTime(int minutes) {
    const DateTime t = platform.sim().Now();
    s().DoorStartMinute = s().LogonMinute = t.hour * 60 + t.minute;
    s().StartTimeLeft = s().TimeLeft = minutes;
  }

  std::int64_t Now() { return platform.sim().MonotonicMs(); }

  std::string Row(int row) {
    std::string text = screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Records when `text` first goes out to the caller.
  void StampWhenSent(const std::string& text) {
    caller().on_send = [this, text](std::string_view bytes) {
      if (stamp_ < 0 && bytes.find(text) != std::string_view::npos) stamp_ = Now();
    };
  }
  std::int64_t stamp_ = -1;

  // A pause prompt: one key, no timeout of its own.
  void WaitForAKey() { DoorInput({.maxLen = 1, .echoFore = 10, .autoEnter = 1}); }

  int reopens() { return caller().closes; }
};

TEST_F(WatchTest, SecondsNowAndAcrossMidnight) {
  EXPECT_EQ(DoorSecondsNow(), 18 * 3600);
  platform.sim().Set(DateTime{1993, 12, 10, 23, 59, 50});
  EXPECT_EQ(DoorSecondsNow(), 86390);
  platform.sim().Advance(Sec(25));
  EXPECT_EQ(DoorSecondsNow(), 15);
  EXPECT_EQ(SecondsSince(86390), 25);
  EXPECT_EQ(SecondsSince(5), 10);
}

TEST_F(WatchTest, OnePassSetsDefaultsAndPutsTheLocalCursorBack) {
  s().CursorRow = 7;
  s().CursorCol = 33;
  screen().SetCursor(1, 1);
  DoorTimeWatch();
  EXPECT_EQ(s().KeyTimeout, 300);
  EXPECT_EQ(s().LastKeyTime, 18 * 3600);
  EXPECT_EQ(screen().CursorRow(), 7);
  EXPECT_EQ(screen().CursorCol(), 33);
}

TEST_F(WatchTest, InactivityEndsTheCallWithACentredMessage) {
  RemoteAnsiCaller();
  StampWhenSent("Keyboard");
  EXPECT_TRUE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(stamp_, Sec(301));
  EXPECT_GE(Now(), Sec(304));  // the message stays 3 seconds
  // Two new lines from row 1, then the 40 characters centred on row 3 in
  // light red, with a bell for the caller.
  const std::string expected =
      "\r\n\r\n\x1b[3;20f\x1b[1;31;40mKeyboard timeout after 5.0 minutes . . .\x1b[0m\a\r\n";
  EXPECT_NE(caller().sent.find(expected), std::string::npos) << Visible(caller().sent);
  EXPECT_EQ(Row(3), std::string(19, ' ') + "Keyboard timeout after 5.0 minutes . . .");
}

struct LimitCase {
  int keyTimeout;
  std::int64_t endsAt;
  std::string message;
};

class InactivityLimitTest : public WatchTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(InactivityLimitTest, EndsTheCallPastTheLimit) {
  const LimitCase& c = GetParam();
  s().KeyTimeout = c.keyTimeout;
  StampWhenSent("Keyboard");
  EXPECT_TRUE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(stamp_, c.endsAt);
  EXPECT_EQ(caller().sent.find("\r\n\r\n" + c.message + "\a\r\n"), 0u) << Visible(caller().sent);
}

INSTANTIATE_TEST_SUITE_P(
    Watch, InactivityLimitTest,
    ::testing::Values(LimitCase{0, Sec(301), "Keyboard timeout after 5.0 minutes . . ."},
                      LimitCase{59, Sec(301), "Keyboard timeout after 5.0 minutes . . ."},
                      LimitCase{60, Sec(61), "Keyboard timeout after 1.0 minutes . . ."},
                      LimitCase{90, Sec(91), "Keyboard timeout after 1.50 minutes . . ."},
                      LimitCase{125, Sec(126), "Keyboard timeout after 2.8 minutes . . ."}));

TEST_F(WatchTest, TypingRenewsTheInactivityClock) {
  caller().At(Sec(200), "a");
  caller().At(Sec(480), "\r");
  EXPECT_FALSE(Ends([&] { DoorInput({.echo = 1}); }));
  EXPECT_EQ(s().InputLine, "a");
}

TEST_F(WatchTest, InactivityRunsAcrossMidnight) {
  platform.sim().Set(DateTime{1993, 12, 10, 23, 58, 0});
  GiveTime(999);
  const std::int64_t start = Now();
  caller().At(start + Sec(400), "x");  // ends the wait if the limit never comes
  StampWhenSent("Keyboard");
  EXPECT_TRUE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(stamp_ - start, Sec(301));
}

class TimeExpiredTest : public WatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(TimeExpiredTest, BelowTwoMinutesEndsTheCall) {
  const int minutes = GetParam();
  const bool expires = minutes < 2;
  GiveTime(minutes);
  StampWhenSent("Sorry");
  caller().At(Sec(1), "x");
  EXPECT_EQ(Ends([&] { WaitForAKey(); }), expires);
  if (expires) {
    EXPECT_EQ(stamp_, 0);
    EXPECT_EQ(caller().sent.find("\r\nSorry, but your time has expired!\a\r\n"), 0u)
        << Visible(caller().sent);
  } else {
    EXPECT_EQ(s().InputLine, "x");
  }
}

INSTANTIATE_TEST_SUITE_P(Watch, TimeExpiredTest, ::testing::Values(0, 1, 2, 3));

TEST_F(WatchTest, TimeRunsOutWhileTheCallerWaits) {
  // Three minutes left at 18:00: two at 18:01, one at 18:02, when the status
  // refresh recomputes it; the next pass ends the call.
  GiveTime(3);
  StampWhenSent("Sorry");
  caller().At(Sec(200), "x");
  EXPECT_TRUE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(stamp_, Sec(121));
}

struct ReopenCase {
  std::int64_t keyAt;
  int fewest, most;
};

class ReopenTest : public WatchTest, public ::testing::WithParamInterface<ReopenCase> {};

TEST_P(ReopenTest, PortIsReopenedInIdleSpellsOfARemoteSession) {
  const ReopenCase& c = GetParam();
  SetCarrierLossHandler(&DoorCarrierLost);
  EnableCarrierLossEvent(true);
  caller().At(c.keyAt, "x");
  EXPECT_FALSE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(s().InputLine, "x");
  EXPECT_GE(reopens(), c.fewest);
  EXPECT_LE(reopens(), c.most);
  EXPECT_EQ(caller().opens, 1 + reopens());
  EXPECT_TRUE(caller().IsOpen());
  EXPECT_TRUE(CarrierLossEventEnabled());
}

INSTANTIATE_TEST_SUITE_P(Watch, ReopenTest,
                         ::testing::Values(ReopenCase{Sec(49), 0, 0},     // before the first spell
                                           ReopenCase{Sec(57), 2, 3},     // through 50..55
                                           ReopenCase{Sec(100), 2, 3},    // between the spells
                                           ReopenCase{Sec(130), 4, 6}));  // through both

TEST_F(WatchTest, AHangUpDuringAPauseEndsTheCallAtOnce) {
  SetCarrierLossHandler(&DoorCarrierLost);
  EnableCarrierLossEvent(true);
  Delay(7);
  EXPECT_EQ(Now(), Sec(7));  // no hang-up: the whole pause

  caller().Type("typed ahead");
  caller().HangUpAt(Sec(9.5));
  EXPECT_TRUE(Ends([] { Delay(7); }));
  EXPECT_EQ(Now(), Sec(9.5));
  EXPECT_EQ(Row(10), std::string(19, ' ') + "Carrier lost ... Loading PCBoard");
}

TEST_F(WatchTest, AKeyInAnIdleSpellIsAnsweredAtOnce) {
  for (std::int64_t at : {Sec(50.3), Sec(51), Sec(54.9), Sec(112.5)}) {
    SCOPED_TRACE(at);
    const std::int64_t start = Now();
    caller().At(start + at, "x");
    WaitForAKey();
    EXPECT_EQ(s().InputLine, "x");
    EXPECT_EQ(Now() - start, at);
  }
}

TEST_F(WatchTest, PortIsNeverReopenedInALocalSession) {
  caller().Close();
  const int opens = caller().opens;
  const int closes = caller().closes;
  LocalSession();
  GiveTime(999);
  local().KeyAt(Sec(130), "x");
  WaitForAKey();
  EXPECT_EQ(s().InputLine, "x");
  EXPECT_EQ(caller().opens, opens);
  EXPECT_EQ(caller().closes, closes);
}

struct DriverCase {
  int useFossil;
  int driverAnswer;
  bool ends;
};

class ReopenDriverTest : public WatchTest, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(ReopenDriverTest, DriverMustAnswerAgain) {
  const DriverCase& c = GetParam();
  s().UseFossil = c.useFossil;
  caller().fossil_answer = c.driverAnswer;
  caller().At(Sec(60), "x");
  EXPECT_EQ(Ends([&] { WaitForAKey(); }), c.ends);
  if (c.ends) {
    EXPECT_EQ(s().FossilStatus, 0);
    EXPECT_NE(Row(10).find("Fossil driver not initialized!"), std::string::npos);
    EXPECT_GE(Now(), Sec(55));  // 50 s idle, 5 s of message
  } else {
    EXPECT_EQ(s().InputLine, "x");
  }
}

INSTANTIATE_TEST_SUITE_P(Watch, ReopenDriverTest,
                         ::testing::Values(DriverCase{1, kFossilSignature, false},
                                           DriverCase{0, 0, false},  // a direct port: no driver
                                           DriverCase{1, 0, true}));

class CarrierLostTest : public WatchTest, public ::testing::WithParamInterface<int> {};

TEST_P(CarrierLostTest, AtAPrompt) {
  const int display = GetParam();
  RemoteAnsiCaller();
  s().LocalDisplay = display;
  SetCarrierLossHandler(&DoorCarrierLost);
  EnableCarrierLossEvent(true);
  screen().PutCell(5, 1, 'Q', 0x07);
  caller().HangUpAt(Sec(10));
  EXPECT_TRUE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(Now(), Sec(10));
  if (display == -1) {
    EXPECT_EQ(screen().At(5, 1).ch, ' ');  // the screen was cleared first
    EXPECT_EQ(Row(10), std::string(19, ' ') + "Carrier lost ... Loading PCBoard");
    EXPECT_EQ(screen().At(10, 20).attr, 0x0C);
    EXPECT_EQ(screen().At(10, 37).attr, 0x0B);
  } else {
    EXPECT_EQ(screen().At(5, 1).ch, 'Q');
    EXPECT_EQ(Row(10), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Watch, CarrierLostTest, ::testing::Values(-1, 0));

// A LOCAL session has no carrier, yet a hang-up of the sysop's terminal or
// a request to terminate ends it in order at the next pass of the input.
class LocalSignalTest : public WatchTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    WatchTest::SetUp();
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
    InstallSignalHandlers();
    ClearHangupSignal();
  }
  void TearDown() override {
    ClearHangupSignal();
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &saved_[i], nullptr);
    WatchTest::TearDown();
  }
  static constexpr int kSignals[3] = {SIGHUP, SIGTERM, SIGPIPE};
  struct sigaction saved_[3]{};
};

TEST_P(LocalSignalTest, EndsTheSession) {
  caller().Close();
  LocalSession();
  GiveTime(999);
  local().KeyAt(Sec(5), "x");
  WaitForAKey();
  EXPECT_EQ(s().InputLine, "x");

  raise(GetParam());
  local().KeyAt(Sec(10), "y");  // ends the wait if the signal is missed
  EXPECT_TRUE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(Now(), Sec(5));
  EXPECT_EQ(Row(10), std::string(19, ' ') + "Carrier lost ... Loading PCBoard");
}

INSTANTIATE_TEST_SUITE_P(Watch, LocalSignalTest, ::testing::Values(SIGHUP, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGHUP ? "Hangup" : "Terminate");
                         });

TEST_F(WatchTest, CarrierGoneAfterAReopenEndsTheCall) {
  caller().HangUpAt(Sec(51));  // while the port is closed
  EXPECT_TRUE(Ends([&] { WaitForAKey(); }));
  EXPECT_EQ(caller().opens, 2);  // at start-up and at the one re-open
  EXPECT_EQ(Row(10), std::string(19, ' ') + "Carrier lost ... Loading PCBoard");
}

}  // namespace
}  // namespace gatehouse::testing
