// Another program holds the list's lock (a stuck sort, anyone who can open
// the lock file) while a caller adds a listing: the door waits for it at
// most 30 seconds with the call still watched, then tells the caller the
// list is busy and goes back to the menu; a hang-up or a request to
// terminate during the wait ends the call at once, the drop file written
// back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"
#include "platform/file_lock.h"

namespace gatehouse::e2e {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kList =
    "413-555-0123  Springfield MA         Pioneer Valley Board  =&\r\n"
    "617-555-0968  Boston MA              Harborside Hub  =!&\r\n";
const std::string kEntry = "413-555-7777  Westfield MA           Whip City Link  =!";
const std::string kGuide =
    "###-###-####  !-City-&-State--------!-----BBS-Name-&-Codes-------------------!";
const std::string kBusy = "Sorry, the list is busy: your listing was not added.";

// A node folder whose list another program keeps locked for as long as the
// object lives.
class LockedListNode {
 public:
  LockedListNode() {
    dir_.Write("QLIST.CFG", dir_.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir_.Write("DOOR.SYS", AnsiCallerDoorSys());
    dir_.Write("BBSLIST.TXT", kList);
    holder_ = open(dir_.File("BBSLIST.TXT.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    EXPECT_EQ(flock(holder_, LOCK_EX | LOCK_NB), 0);
  }
  ~LockedListNode() { close(holder_); }
  const TempDir& dir() const { return dir_; }
  std::vector<std::string> Args() const { return {dir_.File("QLIST.CFG"), "/FD"}; }
  // Whether the door `pid` has the lock file open: it opens it only to take
  // the lock, so it is in its wait.
  bool Waiting(pid_t pid) const {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
      std::error_code not_a_file;
      if (fs::equivalent(fs::read_symlink(fd.path(), not_a_file), dir_.File("BBSLIST.TXT.LCK"),
                         not_a_file)) {
        return true;
      }
    }
    return false;
  }

 private:
  TempDir dir_;
  int holder_ = -1;
};

// Plays the call to the add form, types the entry and Enter; false when a
// step never came.
bool EntryTyped(DoorProcess& door) {
  if (!door.AnswerAnsiQuery(30000)) return false;
  std::size_t at = door.WaitFor("Choose Option Wanted", 40000);
  if (at == std::string::npos) return false;
  door.Send("A");
  at = door.WaitFor(kGuide, 20000, at);
  if (at == std::string::npos) return false;
  door.Send(kEntry + "\r");
  return door.WaitFor(kEntry.substr(kEntry.size() - 1), 20000, at) != std::string::npos;
}

// The DOOR.SYS the board finds after an orderly end: written back whole in
// CR LF, the minutes left no more than the board gave.
void ExpectDoorSysWrittenBack(const TempDir& dir) {
  const std::string got = dir.Read("DOOR.SYS");
  const std::vector<std::string> lines = CrLfLines(got);
  ASSERT_EQ(lines.size(), 52u) << got;
  EXPECT_LE(std::atoi(lines[18].c_str()), 126);
}

TEST(BusyList, TheCallerIsToldTheListIsBusyAfterTheWaitAndNothingIsAdded) {
  LockedListNode node;
  // The wait shortened to three seconds: what follows it is the same.
  DoorProcess door(node.dir().path(), node.Args(), {{kTestLockSecondsVariable, "3"}});
  ASSERT_TRUE(EntryTyped(door)) << door.received();
  const Clock::time_point entered = Clock::now();
  const std::size_t told = door.WaitFor(kBusy, 60000);
  const Clock::duration waited = Clock::now() - entered;
  ASSERT_NE(told, std::string::npos) << door.received();
  EXPECT_GE(waited, std::chrono::seconds(2));
  // On row 18, in light red, then the pause; Enter goes back to the menu.
  EXPECT_NE(door.received().find(ansi::At(18, 14, 12, kBusy)), std::string::npos);
  ASSERT_NE(door.WaitFor("to Continue", 20000, told), std::string::npos);
  door.Send("\r");
  ASSERT_NE(door.WaitFor("Choose Option Wanted", 20000, told), std::string::npos);
  door.Send("Q");
  EXPECT_EQ(door.Wait(30000), 0);

  const TempDir& dir = node.dir();
  EXPECT_EQ(dir.Read("BBSLIST.TXT"), kList);
  const std::string log = dir.Read("QLIST.LOG");
  EXPECT_NE(log.find("BBSLIST.TXT: "), std::string::npos) << log;
  EXPECT_NE(log.find("not added"), std::string::npos) << log;
  EXPECT_NE(log.find("held the list's lock for 3 seconds"), std::string::npos) << log;
  EXPECT_NE(log.find(kEntry), std::string::npos) << log;  // for the sysop to add by hand
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
  ExpectDoorSysWrittenBack(dir);
}

TEST(BusyList, AHangUpOrTerminateDuringTheWaitEndsTheCallAtOnce) {
  enum class How { kCloseLine, kTerminate, kHangupSignal };
  const How hows[] = {How::kCloseLine, How::kTerminate, How::kHangupSignal};
  std::vector<std::unique_ptr<LockedListNode>> nodes;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (std::size_t i = 0; i < std::size(hows); ++i) {
    nodes.push_back(std::make_unique<LockedListNode>());
    doors.push_back(std::make_unique<DoorProcess>(nodes[i]->dir().path(), nodes[i]->Args()));
  }
  struct Outcome {
    bool typed = false;
    bool waiting = false;
    int exit_code = -2;
    Clock::duration to_end{};
  };
  std::vector<Outcome> outcomes(std::size(hows));
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < std::size(hows); ++i) {
    callers.emplace_back([&, i] {
      DoorProcess& door = *doors[i];
      outcomes[i].typed = EntryTyped(door);
      for (int tries = 0; tries < 200 && !nodes[i]->Waiting(door.pid()); ++tries) door.Drain(100);
      outcomes[i].waiting = nodes[i]->Waiting(door.pid());
      const Clock::time_point gone = Clock::now();
      switch (hows[i]) {
        case How::kCloseLine: door.HangUp(); break;
        case How::kTerminate: kill(door.pid(), SIGTERM); break;
        case How::kHangupSignal: kill(door.pid(), SIGHUP); break;
      }
      outcomes[i].exit_code = door.Wait(60000);
      outcomes[i].to_end = Clock::now() - gone;
    });
  }
  for (std::thread& t : callers) t.join();

  for (std::size_t i = 0; i < std::size(hows); ++i) {
    SCOPED_TRACE(static_cast<int>(hows[i]));
    const TempDir& dir = nodes[i]->dir();
    EXPECT_TRUE(outcomes[i].typed) << doors[i]->received();
    EXPECT_TRUE(outcomes[i].waiting) << "the door never waited for the lock";
    EXPECT_EQ(outcomes[i].exit_code, 0);
    // Far sooner than the wait's 30 seconds would end: the hang-up ended it.
    EXPECT_LT(outcomes[i].to_end, std::chrono::seconds(20));
    EXPECT_EQ(doors[i]->received().find(kBusy), std::string::npos);
    EXPECT_EQ(dir.Read("BBSLIST.TXT"), kList);
    EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
    ExpectDoorSysWrittenBack(dir);
  }
}

}  // namespace
}  // namespace gatehouse::e2e
