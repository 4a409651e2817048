#include "screen/display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/errors.h"
#include "platform/serial.h"
#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

// One DoorPrint call and what each kind of caller receives. `ansi` is the
// byte stream of an ANSI colour caller; a plain caller receives the visible
// text P alone (and the bell), so `plain` is P.
struct PrintCase {
  const char* name;
  std::string text;
  PrintArgs args;
  std::string ansi;
  std::string plain;
  int row, col;  // CursorRow and CursorCol afterwards
};

// clang-format off
const std::vector<PrintCase> kPrintCases = {
    {"PressEnterPrompt", " Press (%}ENTER}) to Continue ",
     {.fore = 12, .row = 23, .col = 1, .center = 1, .codes = 1},
     "\e[23;26f\e[1;31;40m Press (\e[0m\e[1;37;40m\e[5;37;40mENTER\e[0m\e[1;31;40m) to "
     "Continue \e[0m",
     " Press (ENTER) to Continue ", 23, 53},
    {"EmptyTextOnlyPlacesTheCursor", "", {.fore = 0, .row = 5, .col = 7},
     "\e[5;7f\e[0;30;40m\e[0m", "", 5, 7},
    {"MarkersAreTextWithoutCodes", "{hi{", {.fore = 7, .row = 2, .col = 1},
     "\e[2;1f\e[0;37;40m{hi{\e[0m", "{hi{", 2, 5},
    {"PairedMarkersColourThePiece", "{hi{", {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40m\e[0m\e[1;33;40mhi\e[0m\e[0;37;40m\e[0m", "hi", 2, 3},
    {"UnpairedMarkerStaysButLeavesP", "x *@y", {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40mx *@y\e[0m", "x y", 2, 4},
    {"UnpairedMarkerBeforeAPairIsPassedOver", "@ {x{", {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40m@ \e[0m\e[1;33;40mx\e[0m\e[0;37;40m\e[0m", "@ x", 2, 4},
    {"DarkBlinkingPrefix", "%*{abc{", {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40m\e[0m\e[5;33;40mabc\e[0m\e[0;37;40m\e[0m", "abc", 2, 4},
    {"StarPercentPrefixAlsoDarkBlinking", "*%@ab@", {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40m\e[0m\e[5;36;40mab\e[0m\e[0;37;40m\e[0m", "ab", 2, 3},
    {"StarPrefixGivesDarkTwin", "*~lo~", {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40m\e[0m\e[0;34;40mlo\e[0m\e[0;37;40m\e[0m", "lo", 2, 3},
    {"BrightBaseBlinks", "hi", {.fore = 14, .blink = 1, .row = 2, .col = 1},
     "\e[2;1f\e[1;33;40m\e[5;33;40mhi\e[0m", "hi", 2, 3},
    {"DarkBaseBlinks", "hi", {.fore = 3, .blink = 1, .row = 2, .col = 1},
     "\e[2;1f\e[5;36;40mhi\e[0m", "hi", 2, 3},
    {"BlinkingBaseBlinksAgainAfterThePiece", "a{b{c",
     {.fore = 3, .blink = 1, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[5;36;40ma\e[0m\e[1;33;40mb\e[0m\e[5;36;40mc\e[0m", "abc", 2, 4},
    {"MarkerInsideAPiecePairsWithTwinInTheTail", "{a@b{c@",
     {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40m\e[0m\e[1;33;40ma\e[0m\e[1;36;40mb\e[0m\e[0;37;40mc\e[0m\e[0;37;40m"
     "\e[0m",
     "abc", 2, 4},
    {"TwoPiecesOneBlinking", "a}b}c %}d}", {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40ma\e[0m\e[1;37;40mb\e[0m\e[0;37;40mc \e[0m\e[1;37;40m\e[5;37;40md\e[0m"
     "\e[0;37;40m\e[0m",
     "abc d", 2, 6},
    // The stripped opening code already took one brace from P, so P loses
    // the brace that the caller still sees.
    {"PLosesTheFirstTwoOccurrencesWhicheverTheyAre", "*{a{b{",
     {.fore = 7, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;40m\e[0m\e[0;33;40ma\e[0m\e[0;37;40mb{\e[0m", "ab", 2, 3},
    {"BackgroundAppliesToEveryPiece", "`g`", {.fore = 7, .back = 1, .row = 2, .col = 1, .codes = 1},
     "\e[2;1f\e[0;37;44m\e[0m\e[1;32;44mg\e[0m\e[0;37;44m\e[0m", "g", 2, 2},
    {"OutOfRangeColoursFallBack", "x", {.fore = 16, .back = 8, .row = 2, .col = 1},
     "\e[2;1f\e[1;37;40mx\e[0m", "x", 2, 2},
    {"RowAndColumnAreHeld", "x", {.fore = 7, .row = 30, .col = 99},
     "\e[23;80f\e[0;37;40mx\e[0m", "x", 23, 80},
    {"CentredEmptyTextGoesToColumn40", "", {.fore = 7, .row = 3, .center = 1},
     "\e[3;40f\e[0;37;40m\e[0m", "", 3, 40},
    {"Centred79CharactersGoToColumn1", std::string(79, 'x'), {.fore = 7, .row = 3, .center = 1},
     "\e[3;1f\e[0;37;40m" + std::string(79, 'x') + "\e[0m", std::string(79, 'x'), 3, 80},
    {"Centred80CharactersGoToColumn1", std::string(80, 'x'),
     {.fore = 7, .row = 3, .col = 9, .center = 1},
     "\e[3;1f\e[0;37;40m" + std::string(80, 'x') + "\e[0m", std::string(80, 'x'), 3, 80},
    {"TooLongToCentreStaysPut", std::string(81, 'x'), {.fore = 7, .row = 3, .col = 9, .center = 1},
     "\e[3;9f\e[0;37;40m" + std::string(81, 'x') + "\e[0m", std::string(81, 'x'), 3, 80},
    {"CentreNeedsExactly1", "ab", {.fore = 7, .row = 3, .col = 9, .center = 2},
     "\e[3;9f\e[0;37;40mab\e[0m", "ab", 3, 11},
    {"LineEndsInsideTheTextAreNotCounted", "one\r\ntwo\r\nthree",
     {.fore = 7, .row = 2, .col = 1, .newLine = 1},
     "\e[2;1f\e[0;37;40mone\r\ntwo\r\nthree\e[0m\r\n", "one\r\ntwo\r\nthree\r\n", 3, 1},
    {"BeepFollowsTheText", "hi", {.fore = 7, .beep = 1, .row = 2, .col = 1},
     "\e[2;1f\e[0;37;40mhi\e[0m\a", "hi\a", 2, 3},
};
// clang-format on

class DoorPrintTable : public DoorTest, public ::testing::WithParamInterface<PrintCase> {};

TEST_P(DoorPrintTable, AnsiColourCaller) {
  const PrintCase& c = GetParam();
  RemoteAnsiCaller();
  DoorPrint(c.text, c.args);
  EXPECT_EQ(Visible(caller().sent), Visible(c.ansi));
  EXPECT_EQ(s().CursorRow, c.row);
  EXPECT_EQ(s().CursorCol, c.col);
}

TEST_P(DoorPrintTable, PlainCallerGetsTheVisibleText) {
  const PrintCase& c = GetParam();
  RemotePlainCaller();
  DoorPrint(c.text, c.args);
  EXPECT_EQ(Visible(caller().sent), Visible(c.plain));
  EXPECT_EQ(s().CursorRow, c.row);
  EXPECT_EQ(s().CursorCol, c.col);
}

INSTANTIATE_TEST_SUITE_P(Cases, DoorPrintTable, ::testing::ValuesIn(kPrintCases),
                         [](const auto& info) { return std::string(info.param.name); });

using DoorPrintTest = DoorTest;

TEST_F(DoorPrintTest, AnsiWithoutColourSendsPlainTextBetweenTheSequences) {
  RemoteAnsiCaller();
  s().ColorOn = 0;
  DoorPrint("{hi{", {.fore = 12, .row = 3, .col = 4, .codes = 1});
  EXPECT_EQ(Visible(caller().sent), Visible("\e[3;4fhi\e[0m"));
}

TEST_F(DoorPrintTest, CaseModeConvertsTheCallersVariable) {
  RemoteAnsiCaller();
  struct {
    int mode;
    const char* after;
  } cases[] = {{1, "MIXED CASE 42"}, {-1, "mixed case 42"}, {2, "Mixed Case 42"}};
  for (const auto& c : cases) {
    std::string text = "Mixed Case 42";
    DoorPrint(text, {.caseMode = c.mode});
    EXPECT_EQ(text, c.after) << "caseMode " << c.mode;
  }
}

TEST_F(DoorPrintTest, ContinuesWhereTheLastOutputEnded) {
  RemoteAnsiCaller();
  DoorPrint("abc", {.fore = 7, .row = 4, .col = 10});
  caller().sent.clear();
  DoorPrint("de", {.fore = 7});
  EXPECT_EQ(Visible(caller().sent), Visible("\e[4;13f\e[0;37;40mde\e[0m"));
  EXPECT_EQ(s().CursorCol, 15);
}

TEST_F(DoorPrintTest, RawEchoSkipsTranslationForOneCall) {
  RemoteAnsiCaller();
  s().RawEcho = 1;
  DoorPrint("{x{", {.fore = 7, .row = 2, .col = 1, .codes = 1});
  EXPECT_EQ(Visible(caller().sent), Visible("\e[2;1f\e[0;37;40m{x{\e[0m"));
  EXPECT_EQ(s().RawEcho, 0);
  caller().sent.clear();
  DoorPrint("{x{", {.fore = 7, .row = 2, .col = 1, .codes = 1});
  EXPECT_EQ(Visible(caller().sent),
            Visible("\e[2;1f\e[0;37;40m\e[0m\e[1;33;40mx\e[0m\e[0;37;40m\e[0m"));
}

TEST_F(DoorPrintTest, LocalScreenRendersTheSameBytes) {
  RemoteAnsiCaller();
  DoorPrint(" Press (%}ENTER}) to Continue ",
            {.fore = 12, .beep = 1, .row = 23, .col = 1, .center = 1, .codes = 1});
  EXPECT_EQ(screen().RowText(23).substr(25, 27), " Press (ENTER) to Continue ");
  EXPECT_EQ(screen().At(23, 26).attr, 0x0C);  // light red on black
  EXPECT_EQ(screen().At(23, 34).ch, 'E');
  EXPECT_EQ(screen().At(23, 34).attr, 0x8F);  // blinking white
  EXPECT_EQ(screen().At(23, 38).attr, 0x8F);
  EXPECT_EQ(screen().At(23, 39).attr, 0x0C);
  EXPECT_EQ(screen().Bells(), 0) << "the bell goes to the caller only";
  EXPECT_EQ(screen().Attr(), 0x0F);
}

TEST_F(DoorPrintTest, MenuLineLandsOnItsRowLocally) {
  LocalSession();
  DoorPrint("Main {Menu{", {.fore = 6, .row = 2, .col = 5, .codes = 1});
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(screen().RowText(2).substr(0, 16), "    Main Menu   ");
  EXPECT_EQ(screen().At(2, 5).attr, 0x06);   // brown
  EXPECT_EQ(screen().At(2, 10).attr, 0x0E);  // yellow
  EXPECT_EQ(screen().At(2, 13).attr, 0x0E);
  EXPECT_EQ(s().CursorCol, 14);
}

TEST_F(DoorPrintTest, PlainCallerTextLandsAtTheCursorLocally) {
  RemotePlainCaller();
  DoorPrint("{hi{ there", {.fore = 6, .row = 5, .col = 10, .codes = 1});
  EXPECT_EQ(caller().sent, "hi there");
  EXPECT_EQ(screen().RowText(5).substr(8, 10), " hi there ");
  EXPECT_EQ(screen().Attr(), 0x0F) << "white on black for what follows";
  EXPECT_EQ(s().CursorCol, 18);
}

TEST_F(DoorPrintTest, LocalDisplayOffLeavesTheScreenAlone) {
  RemoteAnsiCaller();
  s().LocalDisplay = 0;
  const PcScreen before = screen();
  DoorPrint("hello", {.fore = 7, .row = 5, .col = 5});
  EXPECT_EQ(screen().RowText(5), before.RowText(5));
  EXPECT_EQ(Visible(caller().sent), Visible("\e[5;5f\e[0;37;40mhello\e[0m"));
}

TEST_F(DoorPrintTest, CarrierLossWhileSendingEndsTheCall) {
  RemoteAnsiCaller();
  SetCarrierLossHandler([] { throw ProgramEnd{}; });
  EnableCarrierLossEvent(true);
  caller().HangUp();
  EXPECT_TRUE(Ends([] { DoorPrint("hello"); }));
}

// --- DoorNewLine

struct NewLineCase {
  const char* name;
  int count;
  int startRow;
  std::string inputLine;
  std::string sent;
  int row, col;
};

class DoorNewLineTable : public DoorTest, public ::testing::WithParamInterface<NewLineCase> {};

TEST_P(DoorNewLineTable, Remote) {
  const NewLineCase& c = GetParam();
  RemoteAnsiCaller();
  s().CursorRow = c.startRow;
  s().CursorCol = 17;
  s().InputLine = c.inputLine;
  DoorNewLine(c.count);
  EXPECT_EQ(Visible(caller().sent), Visible(c.sent));
  EXPECT_EQ(s().CursorRow, c.row);
  EXPECT_EQ(s().CursorCol, c.col);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DoorNewLineTable,
    ::testing::Values(NewLineCase{"ZeroDoesNothing", 0, 5, "", "", 5, 17},
                      NewLineCase{"NegativeDoesNothing", -2, 5, "", "", 5, 17},
                      NewLineCase{"TwoLines", 2, 5, "", "\r\n\r\n", 7, 1},
                      NewLineCase{"BottomRowSendsAnExtraLine", 1, 23, "abc", "\r\n\r\n", 23, 1},
                      NewLineCase{"BottomRowAfterALoneEnter", 1, 23, "\r", "\r\n", 23, 1},
                      NewLineCase{"EnterWithMoreIsNotALoneEnter", 1, 23, "\r\r", "\r\n\r\n", 23, 1},
                      NewLineCase{"ReachingTheBottomRow", 2, 22, "x", "\r\n\r\n\r\n", 23, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DoorPrintTest, NewLineScrollsOnlyTheTextWindowLocally) {
  LocalSession();
  screen().PutCell(24, 1, 'S', 0x70);
  DoorPrint("top", {.fore = 7, .row = 2, .col = 1});
  DoorPrint("bottom", {.fore = 7, .row = 23, .col = 1});
  DoorNewLine(1);
  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(s().CursorRow, 23);
  EXPECT_EQ(screen().RowText(1).substr(0, 3), "top");
  EXPECT_EQ(screen().RowText(22).substr(0, 6), "bottom");
  EXPECT_EQ(screen().RowText(23), std::string(80, ' '));
  EXPECT_EQ(screen().At(24, 1).ch, 'S');
}

// --- Colour sequences and prefix stripping

TEST_F(DoorTest, AnsiColorSeqHalves) {
  s().ColorOn = -1;
  struct {
    int fore, back;
    const char* fore_seq;
    const char* back_seq;
  } cases[] = {
      {0, 0, "\e[0;30;", "40m"},  {1, 1, "\e[0;34;", "44m"},   {2, 2, "\e[0;32;", "42m"},
      {3, 3, "\e[0;36;", "46m"},  {4, 4, "\e[0;31;", "41m"},   {5, 5, "\e[0;35;", "45m"},
      {6, 6, "\e[0;33;", "43m"},  {7, 7, "\e[0;37;", "47m"},   {8, 8, "\e[1;30;", "40m"},
      {9, 0, "\e[1;34;", "40m"},  {10, 0, "\e[1;32;", "40m"},  {11, 0, "\e[1;36;", "40m"},
      {12, 0, "\e[1;31;", "40m"}, {13, 0, "\e[1;35;", "40m"},  {14, 0, "\e[1;33;", "40m"},
      {15, 0, "\e[1;37;", "40m"}, {16, -1, "\e[1;37;", "40m"}, {-1, 12, "\e[1;37;", "40m"},
  };
  for (const auto& c : cases) {
    std::string f, b;
    AnsiColorSeq(c.fore, c.back, f, b);
    EXPECT_EQ(Visible(f), Visible(c.fore_seq)) << c.fore;
    EXPECT_EQ(b, c.back_seq) << c.back;
  }
  s().ColorOn = 0;
  EXPECT_EQ(Visible(AnsiColor(4, 3)), Visible("\e[1;37;40m"));
}

TEST(StripCodePrefixes, RemovesOpeningCodesInOnePass) {
  struct {
    const char* in;
    std::size_t start;
    const char* out;
  } cases[] = {
      {"x *@y", 0, "x y"},       {"%*{a{", 0, "a{"}, {"*%{a{", 0, "a{"},
      {"%}b} *^c^", 0, "b} c^"}, {"**{a", 0, "*a"},  // a star before a star is no code
      {"*@*@x", 0, "*@x"},    // what a removal shifts in is not looked at again
      {"a% b*", 0, "a% b*"},  // prefixes without a marker stay
      {"*@a*@b", 2, "*@ab"},  // the scan starts where it is told
      {"%%*{x", 0, "%x"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    StripCodePrefixes(text, c.start);
    EXPECT_EQ(text, c.out) << c.in;
  }
}

}  // namespace
}  // namespace gatehouse::testing
