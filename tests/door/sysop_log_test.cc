// The sysop's log: the line's form, and the lines a call leaves.
#include "door/sysop_log.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/errors.h"
#include "door/error_trap.h"
#include "door/shutdown.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

TEST(SysopLogLine, DateTimeNodeFileAndReason) {
  const DateTime when{2026, 1, 2, 3, 4, 5};
  EXPECT_EQ(SysopLogLine(when, 3, "/bbs/QLIST.CFG", "missing"),
            "2026-01-02 03:04:05 node 3: /bbs/QLIST.CFG: missing");
  EXPECT_EQ(SysopLogLine(when, 12, "", "call ended"), "2026-01-02 03:04:05 node 12: call ended");
  // Before a drop file has named the node.
  EXPECT_EQ(SysopLogLine(when, 0, "", "no configuration"),
            "2026-01-02 03:04:05 node ?: no configuration");
}

class SysopLogTest : public DoorTest, protected ScratchDir {
 protected:
  SysopLogTest() : ScratchDir("sysop-log-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    RemoteAnsiCaller();
    platform.sim().Set(DateTime{2026, 12, 13, 18, 0, 0});
    s().UserName = "TERRY CALLER";
    s().NodeNumber = 2;
    s().DoorStartMinute = s().LogonMinute = 18 * 60;
    s().StartTimeLeft = 60;
    s().DropFileType = kChainTxt;  // nothing is written back
  }
};

TEST_F(SysopLogTest, ACallsEndGivesTheCallerAndTheMinutesUsed) {
  platform.sim().Advance(Sec(12 * 60 + 5));
  EXPECT_TRUE(Ends([] { DoorShutdown("N"); }));
  EXPECT_EQ(Read("QLIST.LOG"),
            "2026-12-13 18:12:05 node 2: call ended: TERRY CALLER, 12 minutes used, 48 left\n");
}

TEST_F(SysopLogTest, TheTrapSaysWhatStoppedTheCallInWords) {
  platform.sim().Advance(Sec(3 * 60));
  EXPECT_TRUE(Ends([] { DoorErrorTrap(err::kDiskFull, 130); }));
  const std::string log = Read("QLIST.LOG");
  EXPECT_NE(log.find("node 2: the door stopped on error # 61 (Disk Full) at location 130, logged "
                     "in GHOUSE.ERR; the drop file was not written back; call ended: TERRY "
                     "CALLER, 3 minutes used, 57 left\n"),
            std::string::npos)
      << log;
}

TEST_F(SysopLogTest, ALineThatDoesNotFitLeavesTheLogAsItWas) {
  // A file-size limit (as `ulimit -f` sets it) just past the log's end: the
  // line cannot be written whole, and no part of it stays.
  const std::string before =
      "2026-12-13 17:00:00 node 1: call ended: PAT, 1 minutes used, 9 left\n";
  Write("QLIST.LOG", before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlim_t limit = before.size() + 10;
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
    SysopLog("BBSLIST.TXT", "a line much longer than the ten bytes left under the limit");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A log call that died on the way would leave the log as it was too.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read("QLIST.LOG"), before);
}

}  // namespace
}  // namespace gatehouse::testing
