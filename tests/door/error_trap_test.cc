// The error trap: the local report, the GHOUSE.ERR line and the end.
#include "door/error_trap.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/errors.h"
#include "door/error_banner.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

TEST(ErrorLogLine, IsTheBoardsFormat) {
  const DateTime when{1993, 12, 10, 18, 7, 45};
  struct Case {
    int code, location;
    const char* want;
  } cases[] = {
      {53, 30, "Gatehouse: ERROR #  53  in Line 30  ON 12-10-1993 AT 18:07:45"},
      {6, 0, "Gatehouse: ERROR #  6  in Line 0  ON 12-10-1993 AT 18:07:45"},
      {-1, -12, "Gatehouse: ERROR # -1  in Line-12  ON 12-10-1993 AT 18:07:45"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorLogLine(c.code, c.location, when), c.want);
  EXPECT_EQ(ErrorLogLine(62, 75, DateTime{2001, 1, 2, 3, 4, 5}),
            "Gatehouse: ERROR #  62  in Line 75  ON 01-02-2001 AT 03:04:05");
}

class ErrorTrapTest : public DoorTest, protected ScratchDir {
 protected:
  ErrorTrapTest() : ScratchDir("trap-test") {}
  void SetUp() override {
    DoorTest::SetUp();
    platform.sim().Set(DateTime{1993, 12, 10, 18, 7, 45});
  }
  std::string Text(int row, int col, std::size_t len) {
    return screen().RowText(row).substr(static_cast<std::size_t>(col - 1), len);
  }
};

TEST_F(ErrorTrapTest, ReportsOnTheLocalScreenOnlyLogsAndEnds) {
  RemoteAnsiCaller();
  screen().Write("menu text");
  EXPECT_TRUE(Ends([] { DoorErrorTrap(53, 30); }));

  EXPECT_EQ(screen().RowText(1).find("menu text"), std::string::npos);
  EXPECT_EQ(screen().Bells(), 1);
  ExpectErrorBanner(screen());
  EXPECT_EQ(Text(20, 20, 31), "File not found  Aborting.......");
  EXPECT_EQ(screen().At(20, 20).attr, 0x8C);  // blinking light red
  EXPECT_EQ(screen().At(20, 36).attr, 0x0F);  // "  Aborting" in bright white
  EXPECT_EQ(screen().CursorRow(), 21);

  EXPECT_EQ(caller().sent, "");
  EXPECT_EQ(caller().closes, 1);  // released, not hung up
  EXPECT_EQ(Read("GHOUSE.ERR"),
            "Gatehouse: ERROR #  53  in Line 30  ON 12-10-1993 AT 18:07:47\r\n");
}

TEST_F(ErrorTrapTest, TheLogIsAppendedToAndNeverTruncated) {
  { std::ofstream("ghouse.err", std::ios::binary) << "an old line\r\n"; }
  EXPECT_TRUE(Ends([] { DoorErrorTrap(62, 0); }));
  EXPECT_TRUE(Ends([] { DoorErrorTrap(12, 7); }));
  EXPECT_FALSE(std::filesystem::exists("GHOUSE.ERR"));  // the existing name, any case
  EXPECT_EQ(Read("ghouse.err"),
            "an old line\r\n"
            "Gatehouse: ERROR #  62  in Line 0  ON 12-10-1993 AT 18:07:47\r\n"
            "Gatehouse: ERROR #  12  in Line 7  ON 12-10-1993 AT 18:07:49\r\n");
  EXPECT_EQ(Text(20, 20, 15), "Undefined error");
}

TEST_F(ErrorTrapTest, ALocalKeyShortensTheWait) {
  local().KeyAt(Sec(0.5), "x");
  EXPECT_TRUE(Ends([] { DoorErrorTrap(61, 0); }));
  EXPECT_EQ(Read("GHOUSE.ERR"), "Gatehouse: ERROR #  61  in Line 0  ON 12-10-1993 AT 18:07:45\r\n");
}

TEST_F(ErrorTrapTest, AnUnwritableLogStillEndsTheProgram) {
  std::filesystem::create_directory("GHOUSE.ERR");
  EXPECT_TRUE(Ends([] { DoorErrorTrap(53, 30); }));
}

// A full disk or a file-size limit: the log gets its whole line or nothing,
// never a part of one, and a log the trap could not write is not left empty.
TEST_F(ErrorTrapTest, TheLogLineIsWrittenWholeOrNotAtAll) {
  const std::string old = "an old line\r\n";
  const std::string line = "Gatehouse: ERROR #  61  in Line 130  ON 12-10-1993 AT 18:07:47\r\n";
  struct Case {
    const char* name;
    bool log_exists;
    rlim_t limit;
    std::string want;  // "" for no log at all
  } const cases[] = {
      {"room for the line", true, 4096, old + line},
      {"the limit falls inside the line", true, old.size() + 20, old},
      {"no room at all", true, old.size(), old},
      {"a new log cut short is not left empty", false, 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("GHOUSE.ERR");
    if (c.log_exists) std::ofstream("GHOUSE.ERR", std::ios::binary) << old;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit rl{c.limit, c.limit};
      if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
      _exit(Ends([] { DoorErrorTrap(61, 130); }) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (c.want.empty()) {
      EXPECT_FALSE(std::filesystem::exists("GHOUSE.ERR"));
    } else {
      EXPECT_EQ(Read("GHOUSE.ERR"), c.want);
    }
  }
}

}  // namespace
}  // namespace gatehouse::testing
