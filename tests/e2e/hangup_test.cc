// The caller may be gone at any moment of a call: the line closed under the
// door, or the board's SIGHUP. Whatever the door was doing then, it ends
// soon with exit code 0, gives the board its DOOR.SYS back whole with the
// time left, logs no error, and leaves the list holding only whole lines and
// the folder free of half-written files.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/qlist.h"
#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

using ansi::At;
using ansi::kCls;
using ansi::kCrLf;
using ansi::SearchPrompt;
using Clock = std::chrono::steady_clock;

// The list of most calls: more lines than a page of the view, three of area
// code 413.
const std::vector<std::string> kShortList = [] {
  std::vector<std::string> list = {
      "206-555-8858  Seattle WA             Puget Sound Post  ~?!",
      "413-555-0123  Springfield MA         Pioneer Valley Board  =&",
      "413-555-0456  Amherst MA             Five College Link  ?!",
      "413-555-0950  Holyoke MA             Paper City BBS  =",
      "617-555-0968  Boston MA              Harborside Hub  =!&",
  };
  for (int i = 10; i < 35; ++i) {
    list.push_back("9" + std::to_string(i) + "-555-00" + std::to_string(i) +
                   "  Filler Town ZZ        Filler Board " + std::to_string(i) + "  #");
  }
  return list;
}();

// A list whose 23 matches of area code 999 (some 900 KB) are far more than
// the line holds in flight, so that the door is still sending when the
// caller goes.
const std::vector<std::string> kLongList = [] {
  std::vector<std::string> list;
  for (int i = 10; i < 33; ++i) {
    list.push_back("999-555-00" + std::to_string(i) + "  Long Town ZZ  " + std::string(40000, 'x'));
  }
  return list;
}();

const std::string kEntry = "413-555-7777  Westfield MA           Whip City Link  =!";

const std::string kGuide =
    "###-###-####  !-City-&-State--------!-----BBS-Name-&-Codes-------------------!";

// The caller's side of one call: reads forward from where it got to.
class Caller {
 public:
  explicit Caller(DoorProcess& door) : door_(door) {}

  // Reads until `needle`; false, with what came instead, after `timeout_ms`.
  bool Until(std::string_view needle, int timeout_ms = 20000) {
    const std::size_t end = door_.WaitFor(needle, timeout_ms, at_);
    if (end == std::string::npos) {
      why_ = "never came: " + ::testing::PrintToString(std::string(needle)) +
             "\ngot: " + ::testing::PrintToString(door_.received().substr(at_));
      return false;
    }
    at_ = end;
    return true;
  }
  bool Keys(std::string_view keys, std::string_view then) {
    door_.Send(keys);
    return Until(then);
  }
  void Send(std::string_view keys) { door_.Send(keys); }
  // Answers the ANSI query and waits out the welcome for the first menu.
  bool AtMenu() {
    if (!door_.AnswerAnsiQuery(30000)) {
      why_ = "no ANSI query";
      return false;
    }
    return Until(kCls + ansi::Menu(), 40000);
  }
  bool Fail(std::string why) {
    why_ = std::move(why);
    return false;
  }
  const std::string& why() const { return why_; }
  const std::string& received() const { return door_.received(); }
  std::size_t at() const { return at_; }

 private:
  DoorProcess& door_;
  std::size_t at_ = 0;
  std::string why_;
};

bool AtAddForm(Caller& c) {
  return c.AtMenu() && c.Keys("A", At(15, 1, 5, kGuide) + kCrLf + At(16, 1, 0, ""));
}

// Types `text` on the add form and waits for its last character's echo.
bool TypeEntry(Caller& c, std::string_view text) {
  const int col = static_cast<int>(text.size());
  return c.Keys(text, At(16, col, 15, text.substr(text.size() - 1)));
}

enum class How { kCloseLine, kHangupSignal };
enum class Listing { kAbsent, kAdded, kEither };

struct Moment {
  const char* name;
  // Plays the call up to the moment; false when it was not reached.
  std::function<bool(Caller&)> reach;
  How how = How::kCloseLine;
  Listing listing = Listing::kAbsent;
  // From the hang-up to the door's end, with room for a loaded machine.
  int seconds = 5;
  const std::vector<std::string>* list = &kShortList;
  // The welcome's whole seven seconds rather than the suite's short wait.
  bool whole_welcome = false;
};

std::vector<Moment> Moments() {
  std::vector<Moment> m;
  m.push_back({"answering the ANSI query", [](Caller& c) { return c.Until("\x1b[6n"); }});
  m.push_back({"in the welcome's wait",
               [](Caller& c) {
                 return c.Until("\x1b[6n") && c.Keys("\x1b[1;1R", "Quartermoon BBS Lister");
               },
               How::kCloseLine, Listing::kAbsent, 3, &kShortList, true});
  auto view_page = [](Caller& c) {
    return c.AtMenu() && c.Keys("V", ansi::PressEnterOrExitPrompt());
  };
  m.push_back({"at the view's page prompt", view_page});
  m.push_back({"at the view's closing pause", [](Caller& c) {
                 return c.AtMenu() && c.Keys("V", ansi::PressEnterOrExitPrompt()) &&
                        c.Keys("\r", ansi::PressEnterPrompt());
               }});
  m.push_back({"at the area code prompt", [](Caller& c) {
                 return c.AtMenu() &&
                        c.Keys("S", SearchPrompt("Enter the Three digit Area Code to Search by:"));
               }});
  m.push_back(
      {"at the state prompt", [](Caller& c) {
         return c.AtMenu() &&
                c.Keys("L", SearchPrompt("Enter the Two Letter State Code to Search by: (EX: MA)"));
       }});
  m.push_back({"at the interest code prompt", [](Caller& c) {
                 return c.AtMenu() &&
                        c.Keys("G", SearchPrompt("Enter the Code Symbol To Search by :"));
               }});
  m.push_back({"at a search's closing pause", [](Caller& c) {
                 return c.AtMenu() && c.Keys("S", "Search by:") &&
                        c.Keys("413\r", ansi::PressEnterPrompt());
               }});
  auto in_long_output = [](Caller& c) {
    if (!(c.AtMenu() && c.Keys("S", "Search by:") && c.Keys("999\r", kLongList[0].substr(0, 40))))
      return false;
    // Read no further: the rest stays in the door's hands.
    if (c.received().find("to Continue", c.at()) != std::string::npos) {
      return c.Fail("the whole page was already out");
    }
    return true;
  };
  m.push_back({"in the middle of a long search output", in_long_output, How::kCloseLine,
               Listing::kAbsent, 5, &kLongList});
  m.push_back({"typing an entry", [](Caller& c) {
                 return AtAddForm(c) && TypeEntry(c, std::string_view(kEntry).substr(0, 20));
               }});
  // The door has taken the Enter (its new line came): the entry goes in and
  // is sorted whatever happens to the line.
  auto entry_taken = [](Caller& c) {
    return AtAddForm(c) && TypeEntry(c, kEntry) && c.Keys("\r", kCrLf);
  };
  m.push_back({"right after Enter on the add form", entry_taken, How::kCloseLine, Listing::kAdded});
  // Enter and the hang-up arrive together: the entry may or may not be
  // taken, but never in part.
  m.push_back({"with Enter on the add form",
               [](Caller& c) {
                 if (!(AtAddForm(c) && TypeEntry(c, kEntry))) return false;
                 c.Send("\r");
                 return true;
               },
               How::kCloseLine, Listing::kEither});
  m.push_back({"in the goodbye",
               [](Caller& c) { return c.AtMenu() && c.Keys("Q", "Thank you for using "); }});

  m.push_back({"at the view's page prompt", view_page, How::kHangupSignal});
  m.push_back({"in the middle of a long search output", in_long_output, How::kHangupSignal,
               Listing::kAbsent, 5, &kLongList});
  m.push_back(
      {"right after Enter on the add form", entry_taken, How::kHangupSignal, Listing::kAdded});
  return m;
}

struct Outcome {
  bool reached = false;
  std::string why;
  std::string received;
  int exit_code = -2;
  Clock::duration to_end{};
};

// The DOOR.SYS the board finds: the one it wrote, line for line, in CR LF,
// with only the minutes left lowered by the minutes spent in the door.
void ExpectDoorSysBack(const TempDir& dir, int spent) {
  std::string board = AnsiCallerDoorSys();
  for (std::size_t lf = 0; (lf = board.find('\n', lf)) != std::string::npos; lf += 2) {
    board.insert(lf, 1, '\r');
  }
  const std::string got = dir.Read("door.sys");
  const std::vector<std::string> lines = CrLfLines(got);
  ASSERT_EQ(lines.size(), 52u) << got;
  const int left = std::atoi(lines[18].c_str());
  EXPECT_LE(left, 126);
  EXPECT_GE(left, 126 - spent);
  std::vector<std::string> want = CrLfLines(board);
  want[16] = "03-14-88";  // the last call date goes back with hyphens
  want[18] = std::to_string(left);
  EXPECT_EQ(lines, want);
}

// The list: every line whole, the board's lines all there once, the entry
// as `listing` says; with the entry taken the sort has run over it.
void ExpectListWhole(const TempDir& dir, const std::vector<std::string>& board, Listing listing) {
  const std::string got = dir.Read("BBSLIST.TXT");
  const std::vector<std::string> lines = CrLfLines(got);
  std::vector<std::string> without = lines;
  without.erase(std::remove(without.begin(), without.end(), kEntry), without.end());
  const std::size_t entries = lines.size() - without.size();
  EXPECT_LE(entries, 1u);
  if (listing == Listing::kAdded) {
    EXPECT_EQ(entries, 1u) << "the entry taken was lost";
  } else if (listing == Listing::kAbsent) {
    EXPECT_EQ(entries, 0u) << "an entry not taken was added";
  }
  if (entries == 0) {
    EXPECT_EQ(got, Joined(board, "\r\n"));
  } else {
    std::vector<std::string> sorted = board;
    sorted.push_back(kEntry);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(lines, sorted);
  }
}

TEST(Hangup, AtAnyMomentTheDoorEndsInOrderAndLeavesWholeFiles) {
  const std::vector<Moment> moments = Moments();
  const int start_minute = MinuteOfDay();
  std::vector<std::unique_ptr<TempDir>> dirs;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (const Moment& m : moments) {
    auto dir = std::make_unique<TempDir>();
    dir->Write("QLIST.CFG", dir->path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir->Write("door.sys", AnsiCallerDoorSys());
    dir->Write("BBSLIST.TXT", Joined(*m.list, "\r\n"));
    // Started here, before any thread runs: a fork among threads could
    // inherit a lock held by another.
    std::map<std::string, std::string> env;
    if (m.whole_welcome) env[qlist::kTestWelcomeSecondsVariable] = "7";
    doors.push_back(std::make_unique<DoorProcess>(
        dir->path(), std::vector<std::string>{dir->File("QLIST.CFG"), "/FD"}, env));
    dirs.push_back(std::move(dir));
  }

  // All calls at once, so that their welcomes pass together.
  std::vector<Outcome> outcomes(moments.size());
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < moments.size(); ++i) {
    callers.emplace_back([&, i] {
      DoorProcess& door = *doors[i];
      Outcome& out = outcomes[i];
      Caller caller(door);
      out.reached = moments[i].reach(caller);
      out.why = caller.why();
      const Clock::time_point gone = Clock::now();
      if (moments[i].how == How::kCloseLine) {
        door.HangUp();
      } else {
        kill(door.pid(), SIGHUP);
      }
      out.exit_code = door.Wait(60000);
      out.to_end = Clock::now() - gone;
      out.received = door.received();
    });
  }
  for (std::thread& t : callers) t.join();
  const int spent = (MinuteOfDay() - start_minute + 1440) % 1440 + 1;

  const std::set<std::string> board_files = {"QLIST.CFG",       "door.sys",   "BBSLIST.TXT",
                                             "BBSLIST.TXT.LCK", "stderr.log", "QLIST.LOG"};
  for (std::size_t i = 0; i < moments.size(); ++i) {
    const Moment& m = moments[i];
    const Outcome& out = outcomes[i];
    const TempDir& dir = *dirs[i];
    SCOPED_TRACE(std::string(m.how == How::kCloseLine ? "line closed " : "SIGHUP ") + m.name);
    EXPECT_TRUE(out.reached) << out.why;
    EXPECT_EQ(out.exit_code, 0);
    EXPECT_LT(out.to_end, std::chrono::seconds(m.seconds))
        << std::chrono::duration_cast<std::chrono::milliseconds>(out.to_end).count() << " ms";
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
    EXPECT_EQ(dir.Read("stderr.log"), "");
    ExpectDoorSysBack(dir, spent);
    ExpectListWhole(dir, *m.list, m.listing);
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_TRUE(board_files.count(file.path().filename().string()))
          << "left behind: " << file.path().filename();
    }
    if (m.how == How::kHangupSignal) {
      // No goodbye to a caller taken to be gone.
      EXPECT_EQ(out.received.find("Thank you for using"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace gatehouse::e2e
