#include "console/input.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/errors.h"
#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

// A caller on a plain terminal (what is sent is exactly what was echoed),
// with the local display on and an hour left.
class InputTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    RemotePlainCaller();
    s().DropFileType = kChainTxt;  // shutdown writes nothing back
    GiveTime(60);
  }

  void GiveTime(int minutes) {
    const DateTime t = platform.sim().Now();
    s().DoorStartMinute = s().LogonMinute = t.hour * 60 + t.minute;
    s().StartTimeLeft = s().TimeLeft = minutes;
  }

  std::int64_t Now() { return platform.sim().MonotonicMs(); }

  // A row of the local screen without its trailing blanks.
  std::string Row(int row) {
    std::string text = screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

const InputArgs kMenuChoice{.maxLen = 1, .timeout = 30, .echoFore = 6, .autoEnter = 1};
const InputArgs kLine{.maxLen = 0, .timeout = 120, .echoFore = 15, .autoEnter = 0, .echo = 1};
const InputArgs kChatLine{.echoFore = 10, .autoEnter = 1, .promptFore = 11, .echo = 1};
const InputArgs kPressEnter{.maxLen = 1, .echoFore = 10, .autoEnter = 1, .promptFore = 11};

TEST_F(InputTest, MenuChoiceEndsOnTheFirstKeyWithoutEcho) {
  caller().At(Sec(5), "Sx");
  DoorInput(kMenuChoice);
  EXPECT_EQ(s().InputLine, "S");
  EXPECT_EQ(Visible(caller().sent), Visible("\r\n"));
  EXPECT_EQ(Now(), Sec(5));
}

TEST_F(InputTest, MenuChoiceTimesOutWithMinusOneAndNoNewLine) {
  DoorInput(kMenuChoice);
  EXPECT_EQ(s().InputLine, "-1");
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(Now(), Sec(31));
}

// The input says how it ended; its text is what InputLine holds, so only the
// end tells a time-out from a "-1" typed in time.
TEST_F(InputTest, ReturnsItsTextAndHowItEnded) {
  const struct {
    const char* name;
    InputArgs args;
    const char* typed;  // by the caller at second 5
    const char* sysop;  // a local key at second 6, "" none
    int chat_active;
    std::string text;
    InputEnd end;
  } cases[] = {
      {"key", kMenuChoice, "S", "", 0, "S", InputEnd::kEntered},
      {"line", kLine, "-1\r", "", 0, "-1", InputEnd::kEntered},
      {"nothing typed", kMenuChoice, "", "", 0, "-1", InputEnd::kTimedOut},
      {"half a line", kLine, "-1", "", 0, "-1", InputEnd::kTimedOut},
      {"escape in a chat", kChatLine, "hi", "\x1b", 1, "\x1b", InputEnd::kEndedBySysop},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s().ChatActive = c.chat_active;
    const std::int64_t start = Now();
    caller().At(start + Sec(5), c.typed);
    if (*c.sysop != '\0') local().KeyAt(start + Sec(6), c.sysop);
    const InputResult result = DoorInput(c.args);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(s().InputLine, c.text);
    EXPECT_EQ(result.end, c.end);
  }
}

TEST_F(InputTest, TimeoutCountsWholeSecondsOfTheClock) {
  // Entered 0.4 s into a second: the call ends when the clock shows 31 whole
  // seconds past the start second, so the loop must wake on the second.
  platform.sim().Advance(400);
  DoorInput(kMenuChoice);
  EXPECT_EQ(s().InputLine, "-1");
  EXPECT_EQ(Now(), Sec(31));
}

struct TypingCase {
  const char* name;
  int maxLen;
  int autoEnter;
  std::string typed;
  std::string line;
  std::string sent;
};

class TypingTest : public InputTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(TypingTest, StoresAndEchoes) {
  const TypingCase& c = GetParam();
  caller().At(Sec(1), c.typed);
  DoorInput(
      {.maxLen = c.maxLen, .timeout = 120, .echoFore = 5, .autoEnter = c.autoEnter, .echo = 1});
  EXPECT_EQ(Visible(s().InputLine), Visible(c.line));
  EXPECT_EQ(Visible(caller().sent), Visible(c.sent));
}

INSTANTIATE_TEST_SUITE_P(
    Input, TypingTest,
    ::testing::Values(
        TypingCase{"BellAtMaxLen", 3, 0, "abcd\r", "abc", "abc\a\r\n"},
        TypingCase{"AutoEnterAtMaxLen", 3, 1, "abcd\r", "abc", "abc\r\n"},
        TypingCase{"OtherAutoEnterHasNoLimit", 3, 2, "abcd\r", "abcd", "abcd\r\n"},
        TypingCase{"CaseKept", 0, 0, "AbC\r", "AbC", "AbC\r\n"},
        TypingCase{"ControlBytesIgnored", 0, 0, "a\tb\x01\x1f\x1b\n\r", "ab", "ab\r\n"},
        TypingCase{"ZeroByteIgnored", 0, 0, std::string("a\0b\r", 4), "ab", "ab\r\n"},
        TypingCase{"HighBytesIgnored", 0, 0,
                   "a\xe9\x80\xff"
                   "b\r",
                   "ab", "ab\r\n"},
        // Most Linux terminals send DEL for the Backspace key.
        TypingCase{"DeleteErasesAsBackspaceDoes", 0, 0,
                   "ab\x7f\x7f\x7f"
                   "c\x7f"
                   "d\r",
                   "d", "ab\b \b\b \bc\b \bd\r\n"},
        TypingCase{"BackspaceOnEmptyDoesNothing", 0, 0, "\b\bx\r", "x", "x\r\n"},
        TypingCase{"BackspaceErasesOnTheCaller", 0, 0, "ab\bc\r", "ac", "ab\b \bc\r\n"},
        TypingCase{"BackspaceFreesRoomAtMaxLen", 2, 0, "ab\bcd\r", "ac", "ab\b \bc\a\r\n"}),
    [](const ::testing::TestParamInfo<TypingCase>& info) { return info.param.name; });

// A UTF-8 caller's characters arrive as the code page 437 bytes they were
// turned into: letters, kept; a local key above 127 is still ignored.
TEST_F(InputTest, Utf8CallersLettersAboveAsciiAreKept) {
  s().Utf8On = 1;
  caller().At(Sec(1), "Caf\x82 \x81\r");
  DoorInput(kLine);
  EXPECT_EQ(Visible(s().InputLine), Visible("Caf\x82 \x81"));
  local().KeyAt(Sec(2), "\x82");
  local().KeyAt(Sec(3), "\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "");
}

TEST_F(InputTest, LineFeedAfterEnterDoesNoHarm) {
  caller().At(Sec(1), "ab\r\ncd\r\n");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "ab");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "cd");
}

// The caller's cursor and function keys arrive as escape sequences; each is
// one key, and none of them is a character of the input.
struct CallerKeysCase {
  const char* name;
  std::vector<std::pair<std::int64_t, std::string>> arrivals;  // (ms, bytes)
  InputArgs args;
  std::string line;
  std::string sent;
};

class CallerKeysTest : public InputTest, public ::testing::WithParamInterface<CallerKeysCase> {};

TEST_P(CallerKeysTest, EscapeSequencesAreOneKeyEach) {
  const CallerKeysCase& c = GetParam();
  for (const auto& [ms, bytes] : c.arrivals) caller().At(ms, bytes);
  DoorInput(c.args);
  EXPECT_EQ(Visible(s().InputLine), Visible(c.line));
  EXPECT_EQ(Visible(caller().sent), Visible(c.sent));
}

const std::string kArrowsHomeF1 = "\x1b[A\x1b[B\x1bOA\x1b[H\x1b[1~\x1bOP\x1b[11~\x1b[1;5D\x1b[24~";

INSTANTIATE_TEST_SUITE_P(
    Input, CallerKeysTest,
    ::testing::Values(
        // Up at the menu is not "A" (add a board): the menu waits on.
        CallerKeysCase{
            "NoMenuChoice", {{1000, kArrowsHomeF1}, {2000, "s"}}, kMenuChoice, "s", "\r\n"},
        CallerKeysCase{
            "NothingTyped", {{1000, "6" + kArrowsHomeF1 + "17\r"}}, kLine, "617", "617\r\n"},
        // A terminal's answer to the cursor-position query that came too late.
        CallerKeysCase{"LateCursorReport", {{1000, "\x1b[12;1Rab\r"}}, kLine, "ab", "ab\r\n"},
        // The bytes of one key split by the connection, within the wait.
        CallerKeysCase{
            "SplitSequence", {{1000, "\x1b"}, {1100, "["}, {1150, "Ax\r"}}, kLine, "x", "x\r\n"},
        // A lone Escape is a key of its own, and nothing in a line; what
        // follows it at once is read as typed.
        CallerKeysCase{"EscapeThenLetter", {{1000, "\x1bq"}}, kMenuChoice, "q", "\r\n"},
        CallerKeysCase{"LoneEscape", {{1000, "\x1b"}, {5000, "O\r"}}, kLine, "O", "O\r\n"},
        // Past the wait for the rest of a sequence, its bytes are typing.
        CallerKeysCase{
            "EscapeLongBeforeTheRest", {{1000, "\x1b"}, {3000, "[A\r"}}, kLine, "[A", "[A\r\n"}),
    [](const ::testing::TestParamInfo<CallerKeysCase>& info) { return info.param.name; });

TEST_F(InputTest, HeldEscapeIsDecidedByTheClockWithoutSpinning) {
  caller().At(Sec(1), "\x1b");
  caller().At(Sec(9), "\r");
  const int waits_before = platform.waits;
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "");
  EXPECT_EQ(Now(), Sec(9));
  // One wait a second at most, plus the one that ends with the Escape's
  // deadline: no pass without a wait while the Escape is held.
  EXPECT_LE(platform.waits - waits_before, 12);
}

TEST_F(InputTest, BackspaceBlanksTheLocalCell) {
  s().CursorRow = 4;
  s().CursorCol = 10;
  caller().At(Sec(1), "abc\b\b");
  local().KeyAt(Sec(2), "\b");
  local().KeyAt(Sec(3), "\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "");
  EXPECT_EQ(Row(4), "");
  // The sysop's backspace erases on the caller's screen too.
  EXPECT_EQ(Visible(caller().sent), Visible("abc\b \b\b \b\b \b\r\n"));
}

TEST_F(InputTest, BackspaceWithTheLocalDisplayOffStillMovesTheCursorBack) {
  // An ANSI caller's echo is placed by the cursor fields: after a backspace
  // the next character must land in the erased cell, not one beyond it.
  RemoteAnsiCaller();
  s().LocalDisplay = 0;
  s().CursorRow = 5;
  s().CursorCol = 1;
  caller().At(Sec(1), "abc\b\bx\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "ax");
  EXPECT_NE(caller().sent.find("\x1b[5;2f\x1b[1;37;40mx"), std::string::npos)
      << Visible(caller().sent);
  EXPECT_EQ(Row(5), "");  // nothing drawn locally
}

TEST_F(InputTest, LocalKeysAreTypedAndEchoedToTheCaller) {
  local().KeyAt(Sec(1), "h");
  local().KeyAt(Sec(2), "i");
  local().KeyAt(Sec(3), "\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "hi");
  EXPECT_EQ(caller().sent, "hi\r\n");
  EXPECT_EQ(Row(1), "hi");
}

TEST_F(InputTest, LocalKeyWinsOverARemoteByteInTheSamePass) {
  caller().At(Sec(1), "r");
  local().KeyAt(Sec(1), "l");
  caller().At(Sec(2), "\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "l");
}

TEST_F(InputTest, NonPrintableLocalKeyLeavesTheRemoteByte) {
  caller().At(Sec(1), "r");
  local().KeyAt(Sec(1), std::string("\0;", 2));  // F1
  caller().At(Sec(2), "\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "r");
  EXPECT_EQ(s().LastKeyCode, 15104);
}

TEST_F(InputTest, CallersBytesNeverReachTheSysopKeys) {
  // A zero byte and a scan code from the line are not a local F5 (the shell):
  // the zero is dropped and "?" is typed text.
  s().LastKeyCode = 0;
  caller().At(Sec(1), std::string("\0?\x1b\r", 4));
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "?");
  EXPECT_EQ(s().LastKeyCode, 0);
}

TEST_F(InputTest, LocalKeysRenewTheInactivityClock) {
  local().KeyAt(Sec(7), std::string("\0;", 2));  // F1
  caller().At(Sec(9), "\r");
  DoorInput(kLine);
  EXPECT_EQ(s().LastKeyCode, 15104);
  EXPECT_EQ(s().LastKeyTime, 18 * 3600 + 7);
}

TEST_F(InputTest, KeyCodes) {
  const struct {
    std::string key;
    int code;
  } cases[] = {
      {"A", 65},
      {"\x1b", 27},
      {"\xe9", 233},
      {std::string("\0H", 2), 18432},  // Up arrow
      {std::string("\0D", 2), 17408},  // F10
      {"", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoorKeyCode(c.key), c.code) << Visible(c.key);
    EXPECT_EQ(s().LastKeyCode, c.code) << Visible(c.key);
  }
}

TEST_F(InputTest, NoFinalNewLineIsConsumedByOneCall) {
  s().NoFinalNewLine = 1;
  caller().At(Sec(1), "x");
  DoorInput(kPressEnter);
  EXPECT_EQ(s().InputLine, "x");
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(s().NoFinalNewLine, 0);

  caller().At(Sec(2), "y");
  DoorInput(kPressEnter);
  EXPECT_EQ(caller().sent, "\r\n");
}

TEST_F(InputTest, NoFinalNewLineSurvivesATimeout) {
  s().NoFinalNewLine = 1;
  DoorInput(kMenuChoice);
  EXPECT_EQ(s().InputLine, "-1");
  EXPECT_EQ(s().NoFinalNewLine, 1);
}

// Seventy letters, a space and a nine-letter word: the 79th character
// reaches the right edge and the word moves whole to the next line.
const std::string kLongLine = std::string(70, 'a') + " bcdefghij";

TEST_F(InputTest, WordWrapMovesTheLastWordToTheNextLine) {
  s().CursorRow = 5;
  caller().At(Sec(1), kLongLine + "\r");
  DoorInput(kChatLine);
  EXPECT_EQ(s().InputLine, kLongLine);
  EXPECT_EQ(Row(5), std::string(70, 'a'));
  EXPECT_EQ(Row(6), "bcdefghij");
  EXPECT_EQ(s().CursorRow, 7);
}

TEST_F(InputTest, BackspaceGoesBackAcrossAWrap) {
  RemoteAnsiCaller();
  s().CursorRow = 5;
  s().CursorCol = 11;
  // From column 11 the 69th character reaches the edge: "bcdefghi" moves to
  // row 6. Nine backspaces erase the word and return to the end of the first
  // line (column 72); the tenth erases the space at which it was cut.
  const std::string typed = std::string(60, 'a') + " bcdefghij";
  caller().At(Sec(1), typed + std::string(9, '\b'));
  caller().At(Sec(2), "\b");
  caller().At(Sec(3), "Z\r");
  DoorInput(kChatLine);
  EXPECT_EQ(s().InputLine, std::string(60, 'a') + "Z");
  EXPECT_EQ(Row(5), std::string(10, ' ') + std::string(60, 'a') + "Z");
  EXPECT_EQ(Row(6), "");
  // The caller's cursor is moved back to the end of the first line.
  EXPECT_NE(caller().sent.find("\x1b[5;72f"), std::string::npos) << Visible(caller().sent);
}

TEST_F(InputTest, BackspaceOnAnEmptyContinuationLineOnlyMovesBack) {
  s().CursorRow = 5;
  // The 79th character is a space: the new line starts empty.
  const std::string typed = std::string(78, 'a') + " ";
  caller().At(Sec(1), typed);
  caller().At(Sec(2), "\b");
  caller().At(Sec(3), "\r");
  DoorInput(kChatLine);
  EXPECT_EQ(s().InputLine, typed);
  EXPECT_EQ(s().CursorRow, 6);  // back on row 5, then the final new line
  EXPECT_EQ(caller().sent.find('\b'), std::string::npos);
}

TEST_F(InputTest, WrapStoreHoldsTwentyLines) {
  // Ten-character words: the first wrap comes at the 79th character, every
  // further one 70 characters later, so 1450 characters make 20 wraps and
  // 1480 a 21st.
  std::string words;
  while (words.size() < 1480) words += "abcdefghi ";

  caller().At(Sec(1), words.substr(0, 1450) + "\r");
  DoorInput(kChatLine);
  EXPECT_EQ(s().InputLine, words.substr(0, 1450));

  caller().At(Sec(2), words.substr(0, 1480) + "\r");
  try {
    DoorInput(kChatLine);
    ADD_FAILURE() << "a 21st wrapped line was stored";
  } catch (const DoorError& e) {
    EXPECT_EQ(e.code, err::kSubscript);
  }
}

TEST_F(InputTest, WithoutASpaceNothingWraps) {
  const std::string typed(85, 'x');
  caller().At(Sec(1), typed + "\r");
  DoorInput(kChatLine);
  EXPECT_EQ(s().InputLine, typed);
  EXPECT_EQ(Row(1), std::string(80, 'x'));
  EXPECT_EQ(Row(2), "");
}

TEST_F(InputTest, StatusBarIsRedrawnOnceAtEveryHalfMinute) {
  platform.sim().Set(DateTime{1993, 12, 10, 18, 0, 10});
  GiveTime(60);
  // A cell of the status bar is marked after every send; a send that finds
  // the mark gone counts a redraw since the previous send.
  int redraws = 0;
  screen().PutCell(25, 80, 'Z', 0x07);
  caller().on_send = [&](std::string_view) {
    if (screen().At(25, 80).ch != 'Z') ++redraws;
    screen().PutCell(25, 80, 'Z', 0x07);
  };
  // Four keys a second from 18:00:20 to 18:01:10, each answered with a bell.
  const std::int64_t start = Now();
  for (int ms = 10000; ms < 60000; ms += 250) caller().At(start + ms, "x");
  caller().At(start + 60000, "\r");
  DoorInput({.maxLen = 1, .autoEnter = 0, .echo = 1});
  EXPECT_EQ(redraws, 2);  // 18:00:30 and 18:01:00
}

TEST_F(InputTest, IdleLoopWakesOnlyWhenSomethingFallsDue) {
  // From 18:00:00: the status refresh at the half minute, then the end of
  // the 45 seconds.
  DoorInput({.maxLen = 1, .timeout = 45, .autoEnter = 1});
  EXPECT_EQ(s().InputLine, "-1");
  EXPECT_EQ(platform.waits, 2);
  EXPECT_EQ(platform.sim().MonotonicMs(), Sec(46));

  // A pause prompt left alone until the inactivity limit: the half minutes
  // and the re-opens of the port at 50..55 and 110..115 seconds of silence.
  platform.waits = 0;
  GiveTime(60);
  EXPECT_TRUE(Ends([] { DoorInput({.maxLen = 1, .echoFore = 10, .autoEnter = 1}); }));
  EXPECT_LE(platform.waits, 30);
}

TEST_F(InputTest, WaitingBytesAreReadWithoutWaiting) {
  caller().At(Sec(5), "abcdef\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "abcdef");
  EXPECT_EQ(platform.waits, 1);
}

TEST_F(InputTest, LocalSessionReadsOnlyTheLocalKeyboard) {
  LocalSession();
  GiveTime(999);
  caller().At(Sec(1), "r");
  local().KeyAt(Sec(2), "l");
  local().KeyAt(Sec(3), "\r");
  DoorInput(kLine);
  EXPECT_EQ(s().InputLine, "l");
  EXPECT_EQ(Row(1), "l");
}

TEST_F(InputTest, PromptIsShownWhereAsked) {
  DoorInput({.timeout = 1, .prompt = "Key? ", .promptFore = 14, .promptRow = 12, .promptCol = 10});
  EXPECT_EQ(Row(12), std::string(9, ' ') + "Key?");
  EXPECT_EQ(s().CursorRow, 12);
  EXPECT_EQ(s().CursorCol, 15);
}

TEST_F(InputTest, TimeoutRunsAcrossMidnight) {
  platform.sim().Set(DateTime{1993, 12, 10, 23, 59, 50});
  GiveTime(999);
  const std::int64_t start = Now();
  caller().At(start + Sec(100), "x\r");  // ends the call if the timeout never comes
  DoorInput(kMenuChoice);
  EXPECT_EQ(s().InputLine, "-1");
  EXPECT_EQ(Now() - start, Sec(31));
}

}  // namespace
}  // namespace gatehouse::testing
