#include "console/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "console/input.h"
#include "console/prompts.h"
#include "platform/key_decoder.h"
#include "platform/process.h"
#include "platform/terminal_console.h"
#include "screen/clreol.h"
#include "screen/display.h"
#include "support/door_test.h"
#include "support/scratch_dir.h"

namespace gatehouse::testing {
namespace {

const std::string kF5{'\0', static_cast<char>(scan::kF5)};

// The area-code search's input: a prompt, three echoed characters, two
// minutes to type them.
const InputArgs kAreaCode{.maxLen = 3,
                          .timeout = 120,
                          .echoFore = 5,
                          .autoEnter = 0,
                          .prompt = "Area code? ",
                          .promptFore = 6,
                          .promptRow = 12,
                          .promptCol = 10,
                          .echo = 1};

std::vector<Cell> TextCells(const PcScreen& screen) {
  const auto& cells = screen.Cells();
  return {cells.begin(), cells.begin() + 23 * 80};
}

// A caller with an hour left at the area-code prompt, a line of the list on
// the screen above it. The sysop's shell, when it runs, takes ten minutes
// and leaves a look at both sides behind.
class ShellTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    RemoteAnsiCaller();
    s().BbsSoftware = "PCBoard";
    s().DropFileType = kChainTxt;  // shutdown writes nothing back
  }

  void Start(bool ansi) {
    if (!ansi) RemotePlainCaller();
    GiveTime(60);
    DoorCls();
    DoorPrint("201-555-0100 Newark, NJ    The ^Quartermoon^ BBS", {.fore = 3, .codes = 1});
    // The local screen before the first line end, which is the shell's.
    caller().on_send = [this](std::string_view bytes) {
      if (bytes == "\r\n") told_ = true;
      if (!told_) local_before_ = TextCells(screen());
    };
    local().on_shell = [this] {
      sent_at_shell_ = caller().sent;
      screen_at_shell_ = screen();
      platform.sim().Advance(Sec(600));
    };
  }

  void GiveTime(int minutes) {
    const DateTime t = platform.sim().Now();
    s().DoorStartMinute = s().LogonMinute = t.hour * 60 + t.minute;
    s().StartTimeLeft = s().TimeLeft = minutes;
  }

  // Times after the shell, which returns ten minutes after `ms`.
  static std::int64_t After(std::int64_t ms, double seconds) { return ms + Sec(600 + seconds); }

  bool told_ = false;
  std::vector<Cell> local_before_;
  std::string sent_at_shell_;
  PcScreen screen_at_shell_;
};

struct ShellCase {
  const char* name;
  bool ansi;
  std::string told;     // sent from the key until the shell runs
  std::string welcome;  // sent from the shell's end to the pause prompt
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellTextTest : public ShellTest, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellTextTest, CallerIsToldAndWelcomedBack) {
  const ShellCase& c = GetParam();
  Start(c.ansi);
  caller().At(Sec(1), "20");
  local().KeyAt(Sec(2), kF5);
  caller().At(After(Sec(2), 1), "\r");
  caller().At(After(Sec(2), 2), "1\r");
  DoorInput(kAreaCode);

  EXPECT_EQ(local().shells, 1);
  const std::size_t told_at = sent_at_shell_.size() - c.told.size();
  EXPECT_EQ(Visible(sent_at_shell_.substr(told_at)), Visible(c.told));
  const std::string after = caller().sent.substr(sent_at_shell_.size());
  EXPECT_EQ(Visible(after.substr(0, c.welcome.size())), Visible(c.welcome));
  EXPECT_EQ(s().InputLine, "201");
}

INSTANTIATE_TEST_SUITE_P(
    Shell, ShellTextTest,
    ::testing::Values(
        ShellCase{"Ansi", true,
                  "\r\n\x1b[13;1f\x1b[1;31;40mSysop has exited to DOS ...\x1b[0m\r\n\r\n",
                  "\x1b[1;37;40m\x1b[2J\x1b[H\r\n\r\n"
                  "\x1b[3;25f\x1b[1;36;40mI'm back. Thanks for waiting!\x1b[0m\r\n"
                  "\x1b[23;1f"},
        ShellCase{"Plain", false, "\r\nSysop has exited to DOS ...\r\n\r\n",
                  "\f\r\n\r\nI'm back. Thanks for waiting!\r\n\r\n" + std::string(27, ' ') +
                      " Press (ENTER) to Continue "}),
    [](const ::testing::TestParamInfo<ShellCase>& info) { return info.param.name; });

TEST_F(ShellTest, LocalScreenIsClearedForTheShellAndTheCallerComesBack) {
  Start(true);
  caller().At(Sec(1), "20");
  local().KeyAt(Sec(2), kF5);
  caller().At(After(Sec(2), 1), "\r");
  caller().At(After(Sec(2), 2), "1\r");
  DoorInput(kAreaCode);

  // While the shell runs the whole local screen is blank and writable.
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen_at_shell_.RowText(row), std::string(80, ' ')) << row;
  }
  EXPECT_EQ(screen_at_shell_.WindowBottom(), 25);

  // Back at the prompt on both sides, the half-typed "20" intact and the
  // last key typed after it.
  EXPECT_EQ(s().InputLine, "201");
  std::vector<Cell> expected = local_before_;
  expected[11 * 80 + 22] = Cell{'1', 0x05};
  EXPECT_EQ(TextCells(screen()), expected);
  PcScreen caller_screen;
  caller_screen.Write(caller().sent);
  EXPECT_EQ(TextCells(caller_screen), expected);
  EXPECT_EQ(screen().WindowBottom(), 23);
}

TEST_F(ShellTest, TimeInTheShellIsTheCallersButNotInactivity) {
  Start(true);
  caller().At(Sec(1), "20");
  local().KeyAt(Sec(2), kF5);
  caller().At(After(Sec(2), 1), "\r");
  // Idle after the pause: the keyboard time-out counts from the return.
  std::int64_t timed_out_at = -1;
  caller().on_send = [&](std::string_view bytes) {
    if (timed_out_at < 0 && bytes.find("Keyboard timeout") != std::string_view::npos) {
      timed_out_at = platform.sim().MonotonicMs();
    }
  };
  EXPECT_TRUE(Ends([&] { DoorInput({.maxLen = 3, .echoFore = 5, .echo = 1}); }));
  EXPECT_EQ(timed_out_at, After(Sec(2), 301));
  EXPECT_EQ(s().TimeAdjust, 0);  // the shell's minutes are not given back
}

TEST_F(ShellTest, MinutesInTheShellCountAgainstTheCaller) {
  Start(true);
  local().KeyAt(Sec(2), kF5);
  caller().At(After(Sec(2), 1), "\r");
  caller().At(After(Sec(2), 2), "\r");
  DoorInput(kAreaCode);
  EXPECT_EQ(s().TimeAdjust, 0);
  EXPECT_EQ(s().TimeLeft, 50);
}

TEST_F(ShellTest, FromAPausePromptThePromptStillEndsWithoutANewLine) {
  Start(true);
  local().KeyAt(Sec(1), kF5);
  caller().At(After(Sec(1), 1), "\r");  // the shell's own pause
  caller().At(After(Sec(1), 2), "x");   // the interrupted pause
  PressEnter();
  EXPECT_EQ(s().InputLine, "x");
  EXPECT_EQ(s().NoFinalNewLine, 0);
  // The cursor put back after the prompt, then the prompt wiped: no line
  // end between them.
  EXPECT_TRUE(caller().sent.ends_with(
      "\x1b[23;53f\x1b[1;37;40m\x1b[0m"
      "\x1b[23;1f\x1b[0;30;40m\x1b[0m\x1b[1;37;40m\x1b[0K\x1b[23;1f\x1b[0;30;40m\x1b[0m"))
      << Visible(caller().sent.substr(caller().sent.size() - 80));
}

TEST_F(ShellTest, NothingRunsWithoutASysopTerminal) {
  Start(true);
  local().shell_status = -1;  // what a headless console answers
  local().on_shell = nullptr;
  local().KeyAt(Sec(1), kF5);
  caller().At(Sec(2), "\r");
  caller().At(Sec(3), "\r");
  DoorInput(kAreaCode);
  EXPECT_NE(caller().sent.find("I'm back. Thanks for waiting!"), std::string::npos);
  EXPECT_EQ(s().InputLine, "");
}

// The shell process itself: the sysop's own shell from $SHELL when that is
// an absolute path, /bin/sh otherwise, holding none of the door's files.
class ShellProcessTest : public ScratchDir, public ::testing::Test {
 protected:
  ShellProcessTest() : ScratchDir("sysop-shell") {}

  void SetUp() override {
    const char* shell = std::getenv("SHELL");
    had_shell_ = shell != nullptr;
    if (had_shell_) saved_shell_ = shell;
    const char* path = std::getenv("PATH");
    saved_path_ = path != nullptr ? path : "";
    null_fd_ = open("/dev/null", O_RDWR | O_CLOEXEC);
    ASSERT_GE(null_fd_, 0);
  }
  void TearDown() override {
    if (had_shell_) {
      setenv("SHELL", saved_shell_.c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
    setenv("PATH", saved_path_.c_str(), 1);
    close(null_fd_);
  }

  // An executable script in the scratch folder.
  std::string Script(const std::string& name, const std::string& body) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  // The shell with /dev/null as its terminal: an interactive /bin/sh reads
  // end of input and exits 0.
  int Run() { return RunInteractiveShell(null_fd_, null_fd_); }

  bool had_shell_ = false;
  std::string saved_shell_, saved_path_;
  int null_fd_ = -1;
};

TEST_F(ShellProcessTest, RunsTheAbsoluteShellVariable) {
  setenv("SHELL", Script("sysop-shell", "exit 7").c_str(), 1);
  EXPECT_EQ(Run(), 7);
}

TEST_F(ShellProcessTest, ABareNameIsNotLookedUpOnThePath) {
  Script("sysop-shell", "exit 7");
  setenv("PATH", (dir_.string() + ":" + saved_path_).c_str(), 1);
  for (const char* value : {"sysop-shell", "", "./sysop-shell"}) {
    setenv("SHELL", value, 1);
    EXPECT_EQ(Run(), 0) << "SHELL=" << value;  // /bin/sh instead
  }
}

TEST_F(ShellProcessTest, HoldsNoneOfTheDoorsDescriptors) {
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);  // deliberately without close-on-exec
  const std::string check = "[ -e /proc/$$/fd/" + std::to_string(leaked[0]) +
                            " ] && exit 1; [ -e /proc/$$/fd/" + std::to_string(leaked[1]) +
                            " ] && exit 2; [ -e /proc/$$/fd/2 ] || exit 3; exit 0";
  setenv("SHELL", Script("sysop-shell", check).c_str(), 1);
  EXPECT_EQ(Run(), 0);
  close(leaked[0]);
  close(leaked[1]);
}

// Everything the sysop's terminal has been sent so far.
std::string Drain(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) return got;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

TEST_F(ShellProcessTest, RunsOnTheSysopsTerminalOutOfRawModeAndHandsItBack) {
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  setenv("SHELL",
         Script("sysop-shell",
                "case \"$(stty)\" in *-icanon*) exit 3;; esac; echo in the shell; exit 4")
             .c_str(),
         1);
  SimClock clock;
  {
    TerminalConsole console(clock, slave, slave);
    console.Screen().Write("menu");
    console.Present();
    Drain(master);

    EXPECT_EQ(console.RunShell(), 4);
    const std::string shown = Drain(master);
    const std::size_t left = shown.find("\x1b[?1049l");
    const std::size_t told = shown.find("Type exit to return to the door.");
    const std::size_t ran = shown.find("in the shell");
    const std::size_t back = shown.find("\x1b[?1049h");
    ASSERT_NE(back, std::string::npos) << shown;
    EXPECT_LT(left, told);
    EXPECT_LT(told, ran);
    EXPECT_LT(ran, back);

    termios t{};
    tcgetattr(slave, &t);
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw again for the door";
    console.Present();
    EXPECT_NE(Drain(master).find("menu"), std::string::npos) << "drawn whole again";
  }
  close(master);
  close(slave);
}

TEST_F(ShellProcessTest, NeverRunsWithoutASysopTerminal) {
  // Headless, as with the caller on standard input and output.
  setenv("SHELL", Script("sysop-shell", "touch ran; exit 0").c_str(), 1);
  SimClock clock;
  TerminalConsole headless(clock);
  EXPECT_EQ(headless.RunShell(), -1);
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  TerminalConsole on_pipe(clock, pipe_fds[0], pipe_fds[1]);
  EXPECT_EQ(on_pipe.RunShell(), -1);
  close(pipe_fds[0]);
  close(pipe_fds[1]);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

}  // namespace
}  // namespace gatehouse::testing
