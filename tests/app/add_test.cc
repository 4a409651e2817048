#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/add_listing.h"
#include "app/box.h"
#include "app/list_fixture.h"
#include "app/search.h"
#include "platform/key_decoder.h"
#include "platform/process.h"

namespace qlist::testing {
namespace {

const std::string kSeed =
    "617-555-1234  Boston MA              The Hub BBS  &=!\r\n"
    "212-555-0000  New York NY            Big Apple  #\r\n";

class AddTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    WriteList(kSeed);
  }
};

TEST_F(AddTest, TheFormShowsLegendInstructionsAndGuideThenEchoesInWhite) {
  caller().Type("9\r");
  AddListing();
  const std::string sent = TakeSent();
  const std::string want =
      "\x1b[1;37;40m\x1b[2J\x1b[H"
      "\x1b[2;10f\x1b[0;32;40m" +
      LegendText() +
      "\x1b[0m\r\n"
      "\x1b[12;12f\x1b[0;33;40mOK, Enter BBS Number and info in below format\x1b[0m"
      "\x1b[13;12f\x1b[0;33;40m ===>>>   Do NOT Use ANY COMMAS!!!!  <<<===\x1b[0m"
      "\x1b[15;1f\x1b[0;35;40m"
      "###-###-####  !-City-&-State--------!-----BBS-Name-&-Codes-------------------!"
      "\x1b[0m\r\n";
  EXPECT_EQ(Visible(sent.substr(0, want.size())), Visible(want));
  EXPECT_NE(sent.find("\x1b[16;1f\x1b[1;37;40m9\x1b[0m", want.size()), std::string::npos)
      << Visible(sent.substr(want.size()));
}

TEST_F(AddTest, TheEntryIsAppendedExactlyAsTypedWhenTheSortIsMissing) {
  struct Case {
    const char* name;
    std::string typed;
    std::string appended;
  } cases[] = {
      {"as typed, lower case, commas and blanks kept", "  508-555-1111  salem, ma  x  \r",
       "  508-555-1111  salem, ma  x  \r\n"},
      {"Enter alone adds an empty line", "\r", "\r\n"},
      {"a -1 typed in time is an entry like any other", "-1\r", "-1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(kSeed);
    caller().Type(c.typed);
    AddListing();  // the door carries on although QSORT is not on the PATH
    EXPECT_EQ(Visible(List()), Visible(kSeed + c.appended));
  }
}

TEST_F(AddTest, TheEntryNeverJoinsALastLineLeftWithoutItsEnd) {
  const std::string board = "617-555-1234  Boston MA              The Hub BBS  &=!";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"last line ended by CR LF", board + "\r\n", board + "\r\nnew\r\n"},
      {"last line ended by LF alone", board + "\n", board + "\nnew\r\n"},
      {"last line without an end", board, board + "\r\nnew\r\n"},
      {"last line ended by CR alone", board + "\r", board + "\r\nnew\r\n"},
      {"empty list", "", "new\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(c.before);
    caller().Type("new\r");
    AddListing();
    EXPECT_EQ(Visible(List()), Visible(c.after));
  }
}

TEST_F(AddTest, AnEntryThatTimedOutIsNotAppended) {
  SortOnPath();
  caller().At(Sec(119), "5");
  AddListing();
  EXPECT_EQ(s().InputLine, "-1");
  EXPECT_GE(Now(), Sec(120));
  EXPECT_EQ(List(), kSeed);
}

TEST_F(AddTest, AMinusOneTypedInTimeAfterAChatIsAppended) {
  // The chat gives the caller the whole two minutes again: the entry comes
  // in time although the form asked for it two and a half minutes before.
  local().KeyAt(Sec(5), std::string{'\0', static_cast<char>(gatehouse::scan::kF10)});
  local().KeyAt(Sec(40), "\x1b");
  caller().At(Sec(41), "\r");  // the pause after the chat
  caller().At(Sec(150), "-1\r");
  AddListing();
  EXPECT_EQ(Visible(List()), Visible(kSeed + "-1\r\n"));
}

TEST_F(AddTest, ACallerWhoHangsUpWhileTypingAddsNothing) {
  caller().At(Sec(1), "999-555-0000  Gone");
  caller().HangUpAt(Sec(2));
  EXPECT_TRUE(Ends([] { AddListing(); }));
  EXPECT_EQ(List(), kSeed);
}

TEST_F(AddTest, TheAddedBoardIsSortedInAndFoundByTheNextSearch) {
  ASSERT_FALSE(BinDir().empty()) << "QLIST_BIN_DIR is set by ctest";
  SortOnPath();
  const std::string entry = "413-555-0100  Springfield MA         Valley Board  @";
  caller().Type(entry + "\r");
  AddListing();
  EXPECT_EQ(Visible(List()),
            Visible("212-555-0000  New York NY            Big Apple  #\r\n" + entry + "\r\n" +
                    "617-555-1234  Boston MA              The Hub BBS  &=!\r\n"));
  TakeSent();
  caller().Type("413\r\r");
  SearchAreaCode();
  EXPECT_EQ(Events(TakeSent()),
            std::vector<std::string>({"12;10:Enter the Three digit Area Code to Search by:", "cls",
                                      "1;1:" + entry, "pause", "cls"}));
}

TEST_F(AddTest, AListReplacedWhileTheCallerTypedKeepsTheEntry) {
  // Another node sorts (replaces) the list while this caller types: the
  // entry goes into the list as it is when it is written.
  const std::string sorted_by_other = "100-555-0000  Other Node VT  Added Elsewhere  ~\r\n" + kSeed;
  bool replaced = false;
  caller().on_send = [&](std::string_view) {
    if (replaced || s().InputLine.empty()) return;
    replaced = true;
    WriteFile("BBSLIST.TXT.new", sorted_by_other);
    std::rename("BBSLIST.TXT.new", "BBSLIST.TXT");
  };
  caller().Type("999-555-0000  Late VT  Entry\r");
  AddListing();
  caller().on_send = nullptr;
  ASSERT_TRUE(replaced);
  EXPECT_EQ(List(), sorted_by_other + "999-555-0000  Late VT  Entry\r\n");
}

// Another program holds the list's lock (a stuck sort, say) for as long as
// the object lives: a lock of its own open file, which this process's own
// lock conflicts with as another process's would.
class HeldListLock {
 public:
  HeldListLock() : fd_(::open("BBSLIST.TXT.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~HeldListLock() { ::close(fd_); }

 private:
  int fd_;
};

TEST_F(AddTest, AListLockedForThirtySecondsGetsNothingAndTheCallerIsTold) {
  SortOnPath();
  const HeldListLock held;
  caller().Type("999-555-0000  Busy Town  Never Added\r");
  caller().At(Sec(45), "\r");  // the key that ends the busy message's pause
  const std::int64_t asked = Now();
  AddListing();
  EXPECT_EQ(List(), kSeed);
  const std::string sent = TakeSent();
  const std::size_t told = sent.find(std::string(kListBusyText));
  ASSERT_NE(told, std::string::npos) << Visible(sent);
  EXPECT_NE(sent.find("Press (", told), std::string::npos) << Visible(sent);
  EXPECT_NE(Row(18).find(std::string(kListBusyText)), std::string::npos) << Row(18);
  EXPECT_GE(Now() - asked, Sec(30));
  EXPECT_LT(Now() - asked, Sec(46));
  const std::string log = ReadFile("QLIST.LOG");
  EXPECT_NE(log.find("BBSLIST.TXT: "), std::string::npos) << log;
  EXPECT_NE(log.find("not added"), std::string::npos) << log;
}

TEST_F(AddTest, AHangUpWhileTheListIsLockedEndsTheCallAtOnce) {
  const HeldListLock held;
  caller().Type("999-555-0000  Busy Town  Never Added\r");
  caller().HangUpAt(Now() + Sec(5));
  EXPECT_TRUE(Ends([] { AddListing(); }));
  EXPECT_LT(Now(), Sec(7));
  EXPECT_EQ(List(), kSeed);
}

TEST_F(AddTest, AppendsToTheListUnderAnyCaseOfItsNameWithoutATwin) {
  std::filesystem::remove("BBSLIST.TXT");
  WriteList(kSeed, "bbslist.txt");
  caller().Type("new line\r");
  AddListing();
  EXPECT_EQ(List("bbslist.txt"), kSeed + "new line\r\n");
  EXPECT_FALSE(std::filesystem::exists("BBSLIST.TXT"));
}

TEST_F(AddTest, AListThatCannotBeWrittenIsToldToTheCallerAndTheEntryLogged) {
  // A full disk under the list: every write fails.
  std::filesystem::remove("BBSLIST.TXT");
  std::filesystem::create_symlink("/dev/full", "BBSLIST.TXT");
  caller().Type("508-555-1111  Salem MA  Witch City\r\r");
  AddListing();  // the call goes on
  const std::string sent = TakeSent();
  EXPECT_NE(sent.find("\x1b[18;12f\x1b[1;31;40mSorry, the list could not be saved"),
            std::string::npos)
      << Visible(sent);
  EXPECT_NE(sent.find(" Press ("), std::string::npos) << Visible(sent);
  const std::string log = ReadFile("QLIST.LOG");
  EXPECT_NE(log.find("/BBSLIST.TXT: the caller's new listing could not be saved (Disk Full"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("): 508-555-1111  Salem MA  Witch City\n"), std::string::npos) << log;
}

TEST_F(AddTest, ASortThatCannotRunOrFailsLeavesTheListAsAddedAndALogLine) {
  const std::string folder = std::filesystem::current_path().string() + "/door";
  std::filesystem::create_directory(folder);
  struct Case {
    const char* name;
    std::string program;  // the QSORT beside the door; "": none anywhere
    std::string logged;
  } const cases[] = {
      {"none beside the door nor on the PATH", "",
       "QSORT: not found beside qlist (" + folder + ") nor on the PATH; the list stays"},
      {"one that fails", "#!/bin/sh\necho 'QSORT: BBSLIST.TXT: cannot write' >&2; exit 3\n",
       folder +
           "/QSORT: ended with status 3 saying \"QSORT: BBSLIST.TXT: cannot write\"; the list"},
      {"one that is no program",
       "\x7f"
       "ELF garbage",
       folder + "/QSORT: could not be run (Exec format error)"},
  };
  platform.program_folder = folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(folder + "/QSORT");
    std::filesystem::remove("QLIST.LOG");
    if (!c.program.empty()) {
      WriteFile(folder + "/QSORT", c.program);
      std::filesystem::permissions(folder + "/QSORT", std::filesystem::perms::owner_all);
    }
    WriteList(kSeed);
    caller().Type("000-555-0000  First AK  zzz\r");
    AddListing();
    EXPECT_EQ(List(), kSeed + "000-555-0000  First AK  zzz\r\n");
    EXPECT_NE(ReadFile("QLIST.LOG").find(c.logged), std::string::npos) << ReadFile("QLIST.LOG");
  }
}

TEST_F(AddTest, TheSortBesideTheDoorComesBeforeTheOneOnThePath) {
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::create_directory(here + "/door");
  std::filesystem::create_directory(here + "/bin");
  for (const char* where : {"door", "bin"}) {
    const std::string path = here + "/" + where + "/QSORT";
    WriteFile(path, std::string("#!/bin/sh\necho ") + where + " > ran-" + where + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  ::setenv("PATH", (here + "/bin").c_str(), 1);
  platform.program_folder = here + "/door";
  caller().Type("x\r");
  AddListing();
  EXPECT_TRUE(std::filesystem::exists("ran-door"));
  EXPECT_FALSE(std::filesystem::exists("ran-bin"));
  EXPECT_FALSE(std::filesystem::exists("QLIST.LOG")) << ReadFile("QLIST.LOG");
}

// Several nodes appending and sorting at once, each in its own process, as
// doors of one board do: every line arrives, whole.
TEST_F(AddTest, NodesAppendingAndSortingAtOnceLoseNoLineAndTearNone) {
  ASSERT_FALSE(BinDir().empty()) << "QLIST_BIN_DIR is set by ctest";
  constexpr int kNodes = 4;
  constexpr int kEach = 150;
  auto entry = [](int node, int k) {
    char buf[96];
    std::snprintf(buf, sizeof buf,
                  "%03d-555-%04d  Node Town NH  Board %d of node %d  &=", 200 + node, kEach - k, k,
                  node);
    return std::string(buf);
  };
  const std::string path = ListPath();
  const std::string sort = "'" + BinDir() + "/QSORT' BBSLIST.TXT";
  std::vector<pid_t> nodes;
  for (int node = 0; node < kNodes; ++node) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      gatehouse::RealClock clock;
      try {
        for (int k = 0; k < kEach; ++k) {
          if (!AppendListing(path, entry(node, k), 0, clock)) status = 3;
          if (k % 10 == node && gatehouse::RunQuietCommand(sort) != 0) status = 2;
        }
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    nodes.push_back(pid);
  }
  for (pid_t pid : nodes) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }

  const std::string list = List();
  std::multiset<std::string> lines;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = list.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its CR LF";
    lines.insert(list.substr(start, end - start));
    start = end + 2;
  }
  std::multiset<std::string> want = {"617-555-1234  Boston MA              The Hub BBS  &=!",
                                     "212-555-0000  New York NY            Big Apple  #"};
  for (int node = 0; node < kNodes; ++node) {
    for (int k = 0; k < kEach; ++k) want.insert(entry(node, k));
  }
  EXPECT_EQ(lines.size(), want.size());
  EXPECT_TRUE(lines == want) << "a line was lost, doubled or torn";
}

}  // namespace
}  // namespace qlist::testing
