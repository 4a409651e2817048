// The board, or the system going down, ends a running door with a signal:
// the call ends as when carrier drops, the drop file written back, the
// caller's terminal put back as the board handed it over, exit code 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

// The first lines of a DOOR.SYS; the rest read as empty.
const char kDoorSys[] =
    "COM1:\n19200\n8\n1\n19200\nY\nN\nN\nN\nJOHN Q SMITH\nSPRINGFIELD, MA\n\n\nPW\n100\n1\n"
    "01/01/93\n3600\n60\nGR\n";

// The board wrote LF line ends; the door writes CR LF.
bool WrittenBack(const std::string& door_sys) {
  return door_sys.rfind("JOHN Q SMITH\r\n", 100) != std::string::npos;
}

class SignalTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir.Write("DOOR.SYS", kDoorSys);
    dir.Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
  }
  TempDir dir;
};

TEST_P(SignalTest, AtTheMenuEndsTheCallLikeALostCarrier) {
  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  const std::size_t menu = door.WaitFor("Choose Option Wanted", 20000);
  ASSERT_NE(menu, std::string::npos) << door.received();
  ASSERT_EQ(kill(door.pid(), GetParam()), 0);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(door.Wait(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
  // No farewell to a caller taken to be gone; the drop file is written back.
  EXPECT_EQ(door.received().find("Thank you for using", menu), std::string::npos);
  EXPECT_TRUE(WrittenBack(dir.Read("DOOR.SYS")));
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
}

INSTANTIATE_TEST_SUITE_P(E2e, SignalTest, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Terminate" : "Hangup");
                         });

// Reads the door's output from `master` until `needle` appears, answering
// the ANSI query on the way; false after `timeout_ms`.
bool ReadUntil(int master, std::string& got, std::string_view needle, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  bool answered = false;
  while (got.find(needle) == std::string::npos) {
    if (!answered && got.find("\x1b[6n") != std::string::npos) {
      if (write(master, "\x1b[1;1R", 6) != 6) return false;
      answered = true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return false;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return false;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

TEST_F(SignalTest, TheCallersTerminalIsPutBackAfterATerminateSignal) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios cooked{};
  ASSERT_EQ(tcgetattr(slave, &cooked), 0);
  ASSERT_TRUE(cooked.c_lflag & ICANON);

  const std::string program = BinDir() + "/qlist";
  const std::string config = dir.File("QLIST.CFG");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(slave, 0);
    dup2(slave, 1);
    const int err = open("stderr.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    close(master);
    execl(program.c_str(), program.c_str(), config.c_str(), "/FD", static_cast<char*>(nullptr));
    _exit(127);
  }

  std::string got;
  const bool at_menu = ReadUntil(master, got, "Choose Option Wanted", 20000);
  termios during{};
  tcgetattr(slave, &during);
  kill(pid, SIGTERM);
  // Keep the terminal drained until the door ends; kill it after 5 seconds.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 50 && !ended; ++i) {
    ReadUntil(master, got, "never sent", 100);
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  termios after{};
  tcgetattr(slave, &after);
  close(master);
  close(slave);

  ASSERT_TRUE(at_menu) << got;
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u) << "the caller's terminal was not raw";
  EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(after.c_iflag, cooked.c_iflag);
  EXPECT_EQ(after.c_oflag, cooked.c_oflag);
  EXPECT_EQ(after.c_lflag, cooked.c_lflag);
  EXPECT_TRUE(WrittenBack(dir.Read("DOOR.SYS")));
}

}  // namespace
}  // namespace gatehouse::e2e
