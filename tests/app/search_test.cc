#include "app/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/box.h"
#include "app/list_file.h"
#include "app/list_fixture.h"
#include "base/errors.h"

namespace qlist::testing {
namespace {

using Events_ = std::vector<std::string>;

const std::string kBoston = "617-555-1234  Boston MA              The Hub BBS  &=!";
const std::string kSpringfield = "413-555-0100  Springfield MA         Valley Board  @";
const std::string kWorcester = "508-555-7777  Worcester ma           Lower Case  %";
const std::string kNashua = "603-555-1212  Nashua NH              GIF Heaven & More  ~";
const std::string kCambridge = "617-555-9999  Cambridge MA Tight Board  +";
const std::string kNewYork = "212-555-0000  New York NY            Comma Board";
const std::string kPartTwo = "Part Two  #";
const std::string kAnytown = "555-555-5555  Anytown CA             {Yellow} Board ^Red^  @";
const std::string kSingle = "Single Space Line";

// Seven boards, one of them (Springfield) indented, one in lower case, one
// whose state has a single blank after it, one holding ",," (three records,
// the middle one empty), one with colour-code markers; CR LF, an LF-only
// line, a blank line and a last line without an end.
const std::string kList = kBoston + "\r\n" +                     //
                          " " + kSpringfield + "\r\n" +          //
                          kWorcester + "\r\n" +                  //
                          "\r\n" +                               //
                          kNashua + "\n" +                       //
                          kCambridge + "\r\n" +                  //
                          kNewYork + ",," + kPartTwo + "\r\n" +  //
                          kAnytown + "\r\n" +                    //
                          kSingle;

const std::string kAreaPrompt = "12;10:Enter the Three digit Area Code to Search by:";
const std::string kStatePrompt = "12;10:Enter the Two Letter State Code to Search by: (EX: MA)";
const std::string kCodePrompt = "12;10:Enter the Code Symbol To Search by :";

class SearchTest : public ListTest {
 protected:
  // Shown lines of a search: rows 1, 2, ... in brown.
  static Events_ Shown(const std::vector<std::string>& records) {
    Events_ out;
    int row = 1;
    for (const auto& r : records) out.push_back(std::to_string(row++) + ";1:" + r);
    return out;
  }
  static Events_ Join(Events_ a, const Events_& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

struct SearchCase {
  const char* name;
  void (*search)();
  std::string typed;  // the key and Enter
  std::string prompt;
  std::vector<std::string> shown;
};

TEST_F(SearchTest, EachSearchShowsItsMatchesInBrownFromRowOneThenPauses) {
  const std::vector<SearchCase> cases = {
      {"area code", SearchAreaCode, "617\r", kAreaPrompt, {kBoston, kCambridge}},
      {"area code of an indented line", SearchAreaCode, "413\r", kAreaPrompt, {kSpringfield}},
      {"two-digit area code", SearchAreaCode, "61\r", kAreaPrompt, {}},
      {"empty area code: only empty records", SearchAreaCode, "\r", kAreaPrompt, {""}},
      {"state typed in lower case", SearchState, "ma\r", kStatePrompt, {kBoston, kSpringfield}},
      {"empty state: two blanks anywhere",
       SearchState,
       "\r",
       kStatePrompt,
       {kBoston, kSpringfield, kWorcester, kNashua, kCambridge, kNewYork, kPartTwo, kAnytown}},
      {"interest code, also in a name", SearchInterest, "&\r", kCodePrompt, {kBoston, kNashua}},
      {"the part after a comma", SearchInterest, "#\r", kCodePrompt, {kPartTwo}},
      {"colour markers shown as they are",
       SearchInterest,
       "@\r",
       kCodePrompt,
       {kSpringfield, kAnytown}},
      {"a comma matches nothing", SearchInterest, ",\r", kCodePrompt, {}},
      {"empty code: every record that is not empty",
       SearchInterest,
       "\r",
       kCodePrompt,
       {kBoston, kSpringfield, kWorcester, kNashua, kCambridge, kNewYork, kPartTwo, kAnytown,
        kSingle}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(kList);
    caller().sent.clear();
    caller().Type(c.typed + "\r");  // the key, then Enter at the pause
    c.search();
    const Events_ want = Join(Join({c.prompt, "cls"}, Shown(c.shown)), {"pause", "cls"});
    EXPECT_EQ(Events(TakeSent()), want);
  }
}

TEST_F(SearchTest, KeysThatTimedOutSearchForMinusOne) {
  WriteList(kList + "\r\n-1\r\n");
  caller().At(Sec(200), "\r");
  SearchAreaCode();
  EXPECT_EQ(Events(TakeSent()), Join({kAreaPrompt, "cls"}, Join(Shown({"-1"}), {"pause", "cls"})));

  caller().At(Sec(400), "\r");
  SearchInterest();
  const Events_ shown = Shown({kBoston, kNashua, "-1"});
  EXPECT_EQ(Events(TakeSent()), Join({kCodePrompt, "cls"}, Join(shown, {"pause", "cls"})));

  caller().At(Sec(600), "\r");
  SearchState();  // "-1" and two blanks
  EXPECT_EQ(Events(TakeSent()), Events_({kStatePrompt, "cls", "pause", "cls"}));
}

TEST_F(SearchTest, TheInterestSearchShowsTheLegendOverTheMenuFirst) {
  WriteList(kList);
  caller().Type("~\r\r");
  SearchInterest();
  const std::string sent = TakeSent();
  EXPECT_EQ(sent.rfind("\x1b[2;10f\x1b[0;32;40m" + LegendText() + "\x1b[0m\r\n", 0), 0u)
      << Visible(sent.substr(0, 80));
  EXPECT_EQ(Events(sent), Events_({kCodePrompt, "cls", "1;1:" + kNashua, "pause", "cls"}));
}

TEST_F(SearchTest, ThePromptEchoesTheKeyInMagentaAndRefusesMoreThanItsLength) {
  WriteList(kList);
  caller().Type("MAX\r\r");
  SearchState();
  const std::string sent = TakeSent();
  EXPECT_NE(sent.find("\x1b[13;1f\x1b[0;35;40mM\x1b[0m"), std::string::npos) << Visible(sent);
  EXPECT_NE(sent.find("\x1b[13;2f\x1b[0;35;40mA\x1b[0m"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[0;35;40mX"), std::string::npos);
  EXPECT_NE(sent.find('\a'), std::string::npos) << "the third letter is refused with a bell";
  EXPECT_EQ(Events(sent), Events_({kStatePrompt, "cls", "1;1:" + kBoston, "2;1:" + kSpringfield,
                                   "pause", "cls"}));
}

// A page holds 21 matches, rows 1 to 21, so the pause on row 23 scrolls
// none of them away; the next page starts at the top of a cleared screen.
TEST_F(SearchTest, EveryTwentyFirstMatchPausesAndTheNextPageStartsOnACleanScreen) {
  std::string list;
  std::vector<std::string> boards;
  for (int i = 0; i < 45; ++i) {
    boards.push_back("802-555-" + std::to_string(1000 + i) + "  Burlington VT  Board " +
                     std::to_string(i));
    list += boards.back() + "\r\n";
    list += "207-555-0000  Portland ME  Other\r\n";
  }
  for (int n : {20, 21, 22, 43}) {
    SCOPED_TRACE(n);
    WriteList(list.substr(0, list.find("802-555-" + std::to_string(1000 + n))));
    caller().sent.clear();
    caller().FlushInput();
    caller().Type("802\r\r\r\r");
    SearchAreaCode();
    Events_ want = {kAreaPrompt, "cls"};
    for (int i = 0; i < n; ++i) {
      want.push_back(std::to_string(i % 21 + 1) + ";1:" + boards[i]);
      if (i % 21 == 20) want.insert(want.end(), {"pause", "cls"});
    }
    want.insert(want.end(), {"pause", "cls"});
    EXPECT_EQ(Events(TakeSent()), want);
  }
}

TEST_F(SearchTest, TheSearchesFindTheListUnderAnyCaseOfItsName) {
  WriteList(kList, "bbslist.txt");
  caller().Type("NH\r\r");
  SearchState();
  EXPECT_EQ(Events(TakeSent()), Events_({kStatePrompt, "cls", "1;1:" + kNashua, "pause", "cls"}));
}

TEST_F(SearchTest, AListThatCannotBeReadGoesToTheErrorTrap) {
  std::filesystem::create_directory("BBSLIST.TXT");
  caller().Type("617\r");
  try {
    SearchAreaCode();
    FAIL() << "no error";
  } catch (const gatehouse::DoorError& e) {
    EXPECT_EQ(e.code, gatehouse::err::kPathFileAccess);
  }
}

}  // namespace
}  // namespace qlist::testing
