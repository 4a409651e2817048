// The sysop's console of a running call, from another terminal: a call a
// board started with /FD serves it on a socket; `qlist --who` lists the call,
// `qlist --attach` on a pseudo-terminal draws its screen and status bar,
// opens a chat in which both sides type, detaches, and the call goes on to
// its normal end. Another user is refused.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"
#include "e2e/terminal_model.h"
#include "support/fake_platform.h"
#include "support/terminal_model.h"

namespace gatehouse::e2e {
namespace {

using testing::TerminalModel;
using testing::Visible;

constexpr std::string_view kLeaveScreen = "\x1b[?1049l";
constexpr unsigned kNobody = 65534;

// `qlist` with `args` run to its end with its output captured; as `uid`
// when it is not 0.
std::string RunQlist(const std::vector<std::string>& args, const std::string& run_dir,
                     int* exit_code, unsigned uid = 0) {
  int out[2];
  if (pipe(out) != 0) return "";
  const std::string program = BinDir() + "/qlist";
  const pid_t pid = fork();
  if (pid == 0) {
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
      _exit(125);
    }
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    setenv("QLIST_RUNDIR", run_dir.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return got;
}

// `qlist --attach` on a pseudo-terminal of `rows` x `cols`: the sysop's
// terminal, played by the test.
class SysopTerminal {
 public:
  SysopTerminal(const std::string& run_dir, int rows, int cols, unsigned uid = 0,
                const std::string& shell = "") {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    const std::string program = BinDir() + "/qlist";
    pid_ = forkpty(&master_, nullptr, nullptr, &ws);
    if (pid_ == 0) {
      if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0)) {
        _exit(125);
      }
      setenv("QLIST_RUNDIR", run_dir.c_str(), 1);
      setenv("TERM", "xterm", 1);
      if (!shell.empty()) setenv("SHELL", shell.c_str(), 1);
      execl(program.c_str(), program.c_str(), "--attach", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~SysopTerminal() {
    if (master_ >= 0) close(master_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void Resize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH to the console
  }

  // The terminal as drawn from `from` on, while the console was attached.
  TerminalModel Screen(std::size_t from = 0, int rows = 25) const {
    TerminalModel term(rows);
    std::string_view shown(output_);
    shown = shown.substr(std::min(from, shown.size()));
    shown = shown.substr(0, shown.find(kLeaveScreen));
    term.Apply(shown);
    return term;
  }

  // Reads until `ready` holds for what came so far, for up to `timeout_ms`.
  template <typename Ready>
  bool WaitUntil(Ready ready, int timeout_ms = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!ready()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(std::min<long>(left, 200))) <= 0) continue;
      char buf[8192];
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return ready();  // the console has ended
      output_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }
  bool WaitForRow(int row, std::string_view text, std::size_t from = 0, int rows = 25) {
    return WaitUntil([&] { return Screen(from, rows).Row(row).find(text) != std::string::npos; });
  }

  // Waits for the console to end; its exit code, -1 when it had to be killed.
  int Wait() {
    WaitUntil([] { return false; }, 5000);  // read what it printed last
    for (int i = 0; i < 100; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(100000);
    }
    return -1;
  }

  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool ended_ = false;
  std::string output_;
};

class ConsoleAttachTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
    dir.Write("door.sys", AnsiCallerDoorSys());
    dir.Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
    door = std::make_unique<DoorProcess>(dir.path(),
                                         std::vector<std::string>{dir.File("QLIST.CFG"), "/FD"},
                                         std::map<std::string, std::string>{{"QLIST_RUNDIR", run}});
    ASSERT_TRUE(door->AnswerAnsiQuery());
    mark = door->WaitFor(ansi::kCls + ansi::Menu(), 20000);
    ASSERT_NE(mark, std::string::npos) << door->received();
  }

  // Waits for the caller to receive `text` after what was seen so far.
  void CallerSees(std::string_view text) {
    const std::size_t end = door->WaitFor(text, 15000, mark);
    ASSERT_NE(end, std::string::npos)
        << "caller waits for " << text << " in " << door->received().substr(mark);
    mark = end;
  }

  // Waits until the caller's screen, on either kind of terminal, shows
  // `text` on `row`.
  bool CallerSeesOnRow(int row, std::string_view text) {
    const auto shown = [&](TerminalType type) {
      const TerminalScreen screen = ScreenOf(door->received(), type);
      return screen.lines[row - 1].find(text) != std::string::npos;
    };
    for (int i = 0; i < 100; ++i) {
      if (std::all_of(std::begin(kCallerTerminals), std::end(kCallerTerminals), shown)) {
        mark = door->received().size();
        return true;
      }
      door->Drain(150);
    }
    return false;
  }

  TempDir dir;
  std::string run = dir.File("run");
  std::unique_ptr<DoorProcess> door;
  std::size_t mark = 0;
};

TEST_F(ConsoleAttachTest, WhoListsTheCallAndTheConsoleWatchesChatsAndDetaches) {
  SKIP_WITHOUT_TERMINAL_MODEL();
  int code = -1;
  const std::string who = RunQlist({"--who"}, run, &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(who.find("   3  JOHN Q SMITH"), std::string::npos) << who;
  EXPECT_NE(who.find("at the menu"), std::string::npos) << who;
  EXPECT_NE(who.find(run + "/node3.sock"), std::string::npos) << who;

  struct stat st {};
  ASSERT_EQ(stat(run.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "the folder is the door's user's alone";
  ASSERT_EQ(stat((run + "/node3.sock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  SysopTerminal sysop(run, 25, 80);
  // The caller's menu and the status bar with the caller's name.
  ASSERT_TRUE(sysop.WaitForRow(25, "HOME=Help")) << Visible(sysop.output());
  TerminalModel screen = sysop.Screen();
  EXPECT_EQ(screen.error(), "");
  EXPECT_NE(screen.Row(3).find("Choose Option Wanted"), std::string::npos) << screen.Row(4);
  EXPECT_NE(screen.Row(24).find("Quartermoon BBS List Managerv3.0"), std::string::npos);
  EXPECT_NE(screen.Row(25).find("HOME=Help"), std::string::npos);

  // F10 as an xterm sends it: a chat on both sides.
  sysop.Type("\x1b[21~");
  CallerSees("Sysop CHAT active at ");
  ASSERT_TRUE(sysop.WaitForRow(1, "Sysop CHAT active at "));
  sysop.Type("hello caller\r");
  ASSERT_TRUE(CallerSeesOnRow(3, "hello caller"));
  door->Send("hi sysop\r");
  ASSERT_TRUE(sysop.WaitForRow(4, "hi sysop")) << sysop.Screen().Row(3);
  EXPECT_NE(sysop.Screen().Row(3).find("hello caller"), std::string::npos);

  // Ctrl-] leaves the call; a console gone mid-chat ends the chat as Escape
  // would, and the call goes on.
  sysop.Type("\x1d");
  EXPECT_EQ(sysop.Wait(), 0);
  EXPECT_NE(sysop.output().find("Detached from the call on node 3"), std::string::npos)
      << Visible(sysop.output());
  CallerSees("Sysop CHAT ended at ");
  CallerSees("ENTER");
  door->Send("\r");
  CallerSees("Choose Option Wanted");

  code = -1;
  EXPECT_NE(RunQlist({"--who"}, run, &code).find("JOHN Q SMITH"), std::string::npos);

  door->Send("Q");
  CallerSees("Thank you for using");
  EXPECT_EQ(door->Wait(), 0);
  EXPECT_EQ(CrLfLines(dir.Read("door.sys")).size(), 52u) << "the drop file written back";
  EXPECT_FALSE(dir.Exists("GHOUSE.ERR")) << dir.Read("GHOUSE.ERR");
  EXPECT_NE(access((run + "/node3.sock").c_str(), F_OK), 0) << "the socket goes with the call";
  EXPECT_NE(RunQlist({"--who"}, run, &code).find("No calls are running."), std::string::npos);
}

TEST_F(ConsoleAttachTest, TheShellRunsInTheSysopsTerminalWhileTheCallerWaits) {
  // The sysop's shell leaves a mark with the process that ran it.
  dir.Write("shell.sh", "#!/bin/sh\necho $PPID > " + dir.File("shell-ran") + "\n");
  ASSERT_EQ(chmod(dir.File("shell.sh").c_str(), 0755), 0);
  SysopTerminal sysop(run, 25, 80, 0, dir.File("shell.sh"));
  ASSERT_TRUE(sysop.WaitForRow(25, "HOME=Help")) << Visible(sysop.output());

  sysop.Type(
      "\x1b"
      "5");  // F5 as Escape and a digit
  CallerSees("Sysop has exited to DOS ...");
  CallerSees("I'm back. Thanks for waiting!");
  ASSERT_TRUE(dir.Exists("shell-ran"));
  EXPECT_EQ(std::stoi(dir.Read("shell-ran")), sysop.pid()) << "run by qlist --attach";
  EXPECT_TRUE(sysop.WaitUntil([&] {
    return sysop.output().find("Type exit to return to the call on node 3.") != std::string::npos;
  }));
  // The caller goes on: the pause, then the menu again.
  CallerSees("ENTER");
  door->Send("\r");
  CallerSees("Choose Option Wanted");
  // The console draws the whole screen again after the shell.
  const std::size_t back = sysop.output().rfind("\x1b[?1049h");
  ASSERT_NE(back, std::string::npos);
  EXPECT_TRUE(sysop.WaitForRow(3, "Choose Option Wanted", back));
}

TEST_F(ConsoleAttachTest, TheConsoleFits80x24AndRepaintsAfterAResize) {
  SysopTerminal sysop(run, 24, 80);
  ASSERT_TRUE(sysop.WaitForRow(24, "HOME=Help", 0, 24)) << Visible(sysop.output());
  TerminalModel screen = sysop.Screen(0, 24);
  EXPECT_EQ(screen.error(), "") << "nothing drawn below row 24";
  EXPECT_NE(screen.Row(3).find("Choose Option Wanted"), std::string::npos);
  EXPECT_NE(screen.Row(24).find("JOHN Q SMITH"), std::string::npos) << screen.Row(24);

  const std::size_t before = sysop.output().size();
  sysop.Resize(30, 100);
  ASSERT_TRUE(sysop.WaitForRow(25, "HOME=Help", before)) << Visible(sysop.output().substr(before));
  screen = sysop.Screen(before);
  EXPECT_EQ(screen.error(), "");
  EXPECT_NE(screen.Row(3).find("Choose Option Wanted"), std::string::npos) << "drawn whole";
  EXPECT_NE(screen.Row(24).find("JOHN Q SMITH"), std::string::npos);

  // Ctrl-L draws everything again.
  const std::size_t before_repaint = sysop.output().size();
  sysop.Type("\x0c");
  ASSERT_TRUE(sysop.WaitForRow(3, "Choose Option Wanted", before_repaint));

  // Too small: said plainly.
  sysop.Resize(20, 60);
  ASSERT_TRUE(sysop.WaitUntil([&] {
    return sysop.output().find("needs a terminal of at least 80 columns") != std::string::npos;
  }));
  sysop.Type("\x1d");
  EXPECT_EQ(sysop.Wait(), 0);
}

TEST_F(ConsoleAttachTest, AnotherUserIsRefused) {
  ASSERT_EQ(geteuid(), 0u) << "the test switches to another user";
  int code = -1;
  const std::string who = RunQlist({"--who"}, run, &code, kNobody);
  // It ran, and was turned away rather than shown nothing.
  EXPECT_EQ(code, 0) << who;
  EXPECT_NE(who.find("refused"), std::string::npos) << who;
  EXPECT_EQ(who.find("JOHN Q SMITH"), std::string::npos) << who;

  SysopTerminal other(run, 25, 80, kNobody);
  EXPECT_EQ(other.Wait(), 1);
  EXPECT_NE(other.output().find("refused"), std::string::npos) << Visible(other.output());
  EXPECT_EQ(other.output().find("JOHN Q SMITH"), std::string::npos);

  // The call is untouched.
  door->Send("Q");
  CallerSees("Thank you for using");
  EXPECT_EQ(door->Wait(), 0);
}

}  // namespace
}  // namespace gatehouse::e2e
