// The list manager as an ANSI caller uses it: the searches, the paged view
// and adding a board, each checked as the exact bytes the caller receives,
// and the list file as it stands afterwards.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

using ansi::At;
using ansi::ClearRow23;
using ansi::kCls;
using ansi::kCrLf;
using ansi::Menu;
using ansi::PressEnter;
using ansi::SearchPrompt;

// A call in progress, from the first menu on. Each Step sends the caller's
// keys and checks that what comes back, from where the previous step ended,
// is exactly what is expected.
class ListCall : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir.Write("door.sys", AnsiCallerDoorSys());
  }

  // Starts the door on `list` and waits for the first menu, past the
  // seven-second welcome.
  void Start(const std::vector<std::string>& list,
             const std::map<std::string, std::string>& env = {},
             const std::string& program = "qlist") {
    dir.Write("BBSLIST.TXT", Joined(list, "\r\n"));
    door = std::make_unique<DoorProcess>(
        dir.path(), std::vector<std::string>{dir.File("QLIST.CFG"), "/FD"}, env, program);
    ASSERT_TRUE(door->AnswerAnsiQuery());
    mark = door->WaitFor(kCls + Menu(), 20000);
    ASSERT_NE(mark, std::string::npos) << door->received();
  }

  // Sends `keys`, then expects exactly `expected` next.
  void Step(std::string_view keys, const std::string& expected) {
    door->Send(keys);
    Expect(expected);
  }

  void Expect(const std::string& expected) {
    const std::size_t end = door->WaitFor(expected, 15000, mark);
    EXPECT_EQ(door->received().substr(mark, expected.size()), expected);
    if (end == std::string::npos) {
      mark = door->received().size();
      return;
    }
    mark = end;
  }

  // Quits from the menu: the goodbye, the drop file written back, exit 0.
  void Quit() {
    Step("Q", kCrLf + ansi::Goodbye("TestBBS"));
    EXPECT_EQ(door->Wait(), 0);
    EXPECT_EQ(door->received().size(), mark) << "bytes after the goodbye";
    EXPECT_EQ(CrLfLines(dir.Read("door.sys")).size(), 52u);
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
  }

  TempDir dir;
  std::unique_ptr<DoorProcess> door;
  std::size_t mark = 0;
};

// What a search shows after its key was read: a cleared screen, each match
// in brown on its own line from row 1, the pause, and the menu again.
std::string Matches(const std::vector<std::string>& records) {
  std::string out = kCrLf + kCls;
  int row = 1;
  for (const auto& r : records) out += At(row++, 1, 6, r) + kCrLf;
  return out + ansi::PressEnterPrompt();
}

// The key echoed in magenta from row 13, column 1.
std::string Echo(std::string_view typed, int fore = 5, int row = 13) {
  std::string out;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    out += At(row, static_cast<int>(i) + 1, fore, typed.substr(i, 1));
  }
  return out;
}

// The two records of the list's line with a comma.
const std::string kBeforeComma = "413-555-0789  Westfield MA           Board One";
const std::string kAfterComma = "Board Two  &";

const std::vector<std::string> kSearchList = [] {
  std::vector<std::string> list = {
      "413-555-0123  Springfield MA         Pioneer Valley Board  =&",
      "802-555-1111  Burlington VT          Green Mountain & Lake  @",
      "603-555-4130  Nashua NH              Granite Gate  =!",
      "413-555-0456  Amherst MA             Five College Link  ?!",
      "617-555-0968  Boston ma              Lowercase State Board  =",
      "401-555-2222  Newport MA Harbor Board  $",
      kBeforeComma + ", " + kAfterComma,
      "508-555-0142  Salem MA               Witch City Exchange  *%",
  };
  for (int i = 10; i < 28; ++i) {
    list.push_back("9" + std::to_string(i) + "-555-00" + std::to_string(i) +
                   "  Filler Town ZZ        Filler Board " + std::to_string(i) + "  #");
  }
  return list;
}();

TEST_F(ListCall, SearchesAndViewShowExactlyTheirScreens) {
  ASSERT_NO_FATAL_FAILURE(Start(kSearchList));
  ASSERT_GT(kSearchList.size(), 21u);

  // S: three digits echoed, a fourth refused with a bell; the matches are
  // the records that start with the key (the part before a comma counts as
  // a record of its own).
  Step("S", kCrLf + SearchPrompt("Enter the Three digit Area Code to Search by:"));
  Step("4139\r", Echo("413") + At(13, 4, 15, "") + "\a" +
                     Matches({kSearchList[0], kSearchList[3], kBeforeComma}));
  Step("\r", ClearRow23() + kCls + kCls + Menu());

  // L, typed in lower case: upper-case state codes followed by two blanks.
  Step("l", kCrLf + SearchPrompt("Enter the Two Letter State Code to Search by: (EX: MA)"));
  Step("ma\r",
       Echo("ma") + Matches({kSearchList[0], kSearchList[3], kBeforeComma, kSearchList[7]}));
  Step("\r", ClearRow23() + kCls + kCls + Menu());

  // G: the codes legend in green over the menu, then the prompt; the symbol
  // matches anywhere in a record, also in a board's name.
  Step("G", kCrLf + At(2, 10, 2, ansi::LegendBox()) + kCrLf +
                SearchPrompt("Enter the Code Symbol To Search by :"));
  Step("&\r", Echo("&") + Matches({kSearchList[0], kSearchList[1], kAfterComma}));
  Step("\r", ClearRow23() + kCls + kCls + Menu());

  // V: 21 lines a page, each line, a NUL and CR LF; Enter at the exit prompt
  // goes on to the rest, then the pause.
  std::string page1 = kCrLf + kCls + kCls;
  for (std::size_t i = 0; i < 21; ++i) page1 += kSearchList[i] + '\0' + kCrLf;
  page1 += ansi::PressEnterOrExitPrompt();
  Step("V", page1);
  std::string page2 = ClearRow23() + kCls;
  for (std::size_t i = 21; i < kSearchList.size(); ++i) page2 += kSearchList[i] + '\0' + kCrLf;
  Step("\r", page2 + ansi::PressEnterPrompt());
  Step("\r", ClearRow23() + kCls + kCls + Menu());

  // V again, left with e at the first exit prompt: the pause still follows.
  // The exit prompt keeps the cursor where its clearing of row 23 left it,
  // so the pause starts with a new line at row 23, which scrolls: a second
  // CR LF, since the last input was not a lone carriage return.
  Step("v", page1);
  Step("e", ClearRow23() + kCrLf + kCrLf + ansi::PressEnterPrompt());
  Step("\r", ClearRow23() + kCls + kCls + Menu());

  Quit();
}

// The add form after a cleared screen: the legend, the two instructions in
// brown, the guide in magenta on row 15, and the entry's row below it.
std::string AddForm() {
  const std::string guide =
      "###-###-####  !-City-&-State--------!-----BBS-Name-&-Codes-------------------!";
  return kCrLf + kCls + At(2, 10, 2, ansi::LegendBox()) + kCrLf +
         At(12, 12, 6, "OK, Enter BBS Number and info in below format") +
         At(13, 12, 6, " ===>>>   Do NOT Use ANY COMMAS!!!!  <<<===") + At(15, 1, 5, guide) +
         kCrLf + At(16, 1, 0, "");
}

const std::vector<std::string> kSmallList = {
    "617-555-0968  Boston MA              Harborside Hub  =!&",
    "413-555-0950  Springfield MA         Pioneer Valley Board  =&",
    "206-555-8858  Seattle WA             Puget Sound Post  ~?!",
};

const std::string kNewEntry = "413-555-7777  Westfield MA           Whip City Link  =!";

TEST_F(ListCall, AddedListingIsFoundAndTheListSorted) {
  ASSERT_NO_FATAL_FAILURE(Start(kSmallList));

  Step("A", AddForm());
  // The entry echoed in white on row 16; after Enter the sort runs and the
  // menu comes back.
  Step(kNewEntry + "\r", Echo(kNewEntry, 15, 16) + kCrLf + kCls + Menu());

  Step("S", kCrLf + SearchPrompt("Enter the Three digit Area Code to Search by:"));
  Step("413\r", Echo("413") + Matches({kSmallList[1], kNewEntry}));
  Step("\r", ClearRow23() + kCls + kCls + Menu());
  Quit();

  std::vector<std::string> expected = kSmallList;
  expected.push_back(kNewEntry);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(dir.Read("BBSLIST.TXT"), Joined(expected, "\r\n"));
}

TEST_F(ListCall, WithoutTheSortProgramTheEntryIsStillAppended) {
  // A door installed without QSORT beside it, and none on the PATH.
  ASSERT_EQ(mkdir(dir.File("door").c_str(), 0755), 0);
  std::filesystem::copy_file(BinDir() + "/qlist", dir.File("door/qlist"));
  ASSERT_NO_FATAL_FAILURE(Start(kSmallList, {{"PATH", "/usr/bin:/bin"}}, dir.File("door/qlist")));

  Step("a", AddForm());
  // Nothing of the failed command reaches the caller; the menu follows.
  Step(kNewEntry + "\r", Echo(kNewEntry, 15, 16) + kCrLf + kCls + Menu());
  Quit();

  std::vector<std::string> expected = kSmallList;
  expected.push_back(kNewEntry);
  EXPECT_EQ(dir.Read("BBSLIST.TXT"), Joined(expected, "\r\n"));
  // The sysop learns why the list is out of order.
  EXPECT_NE(dir.Read("QLIST.LOG")
                .find("QSORT: not found beside qlist (" + dir.File("door") + ") nor on the PATH"),
            std::string::npos)
      << dir.Read("QLIST.LOG");
}

}  // namespace
}  // namespace gatehouse::e2e
