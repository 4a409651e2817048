#include "platform/terminal_console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/key_decoder.h"

namespace gatehouse {
namespace {

// Everything the terminal has been sent so far.
std::string Drain(int fd) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) return got;
    char buf[65536];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

bool Contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

// The sysop's terminal: a pseudo-terminal in cooked mode, the door on its
// slave side.
class TerminalConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }

  bool Raw() const {
    termios t{};
    tcgetattr(slave_, &t);
    return (t.c_lflag & (ECHO | ICANON | ISIG)) == 0 && (t.c_oflag & OPOST) == 0;
  }
  bool Cooked() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t.c_lflag == cooked_.c_lflag && t.c_iflag == cooked_.c_iflag &&
           t.c_oflag == cooked_.c_oflag;
  }
  // Types on the sysop's keyboard and lets the bytes reach the console.
  void Type(std::string_view keys, const TerminalConsole& console) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    pollfd p{console.WaitFd(), POLLIN, 0};
    poll(&p, 1, 2000);
  }

  SimClock clock_;
  int master_ = -1, slave_ = -1;
  termios cooked_{};
};

TEST_F(TerminalConsoleTest, MirrorsTheScreenByDifferencesOnTheAlternateScreen) {
  {
    TerminalConsole console(clock_, slave_, slave_);
    ASSERT_TRUE(console.HasTerminal());
    EXPECT_TRUE(Raw());
    EXPECT_EQ(console.WaitFd(), slave_);

    console.Screen().Write("Quartermoon");
    console.Present();
    const std::string first = Drain(master_);
    EXPECT_TRUE(first.starts_with("\x1b[?1049h")) << testing::PrintToString(first);
    EXPECT_TRUE(Contains(first, "Quartermoon"));

    console.Present();
    EXPECT_EQ(Drain(master_), "") << "an unchanged screen was drawn again";

    console.Screen().Write("!");
    console.Present();
    const std::string change = Drain(master_);
    EXPECT_TRUE(Contains(change, "!"));
    EXPECT_FALSE(Contains(change, "Quartermoon")) << "the whole screen was drawn again";
  }
  // Destruction gives the sysop's terminal back as it was.
  EXPECT_TRUE(Cooked());
  const std::string last = Drain(master_);
  EXPECT_TRUE(Contains(last, "\x1b[?1049l"));
  EXPECT_TRUE(Contains(last, "\x1b[?25h"));
}

// The end of the call stays readable in the sysop's terminal after the
// door: the text window's rows as plain lines below the normal screen.
TEST_F(TerminalConsoleTest, LeavesTheLastTextScreenInTheNormalScreen) {
  {
    TerminalConsole console(clock_, slave_, slave_);
    console.Screen().Write("Thank you  \x1b[3;5H\xC9\xCD\x1b[24;1Hstatus bar");
    console.Present();
    Drain(master_);
  }
  const std::string last = Drain(master_);
  const std::size_t normal = last.find("\x1b[?1049l");
  ASSERT_NE(normal, std::string::npos);
  // The pty's output processing turns each LF into CR LF.
  EXPECT_EQ(last.substr(normal + 8), "Thank you\r\r\n\r\r\n    \u2554\u2550\r\r\n");
}

TEST(TextWindowAsLinesTest, ABlankScreenGivesNothing) {
  PcScreen screen;
  EXPECT_EQ(TextWindowAsLines(screen), "");
}

TEST_F(TerminalConsoleTest, DecodesKeysAndTimesALoneEscapeOnTheClock) {
  TerminalConsole console(clock_, slave_, slave_);
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(console.KeyDeadlineMs(), -1);

  Type("xy", console);
  EXPECT_EQ(console.ReadKey(), "x");
  EXPECT_EQ(console.KeyDeadlineMs(), 0) << "a decoded key is waiting";
  EXPECT_EQ(console.ReadKey(), "y");

  Type("\x1b[A\x7f", console);
  EXPECT_EQ(console.ReadKey(), std::string("\0", 1) + static_cast<char>(scan::kUp));
  EXPECT_EQ(console.ReadKey(), "\b");

  Type("\x1b", console);
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(console.KeyDeadlineMs(), KeyDecoder::kEscapeTimeoutMs);
  clock_.Advance(KeyDecoder::kEscapeTimeoutMs - 10);
  EXPECT_EQ(console.KeyDeadlineMs(), 10);
  EXPECT_EQ(console.ReadKey(), "");
  clock_.Advance(10);
  EXPECT_EQ(console.KeyDeadlineMs(), 0);
  EXPECT_EQ(console.ReadKey(), "\x1b");
  EXPECT_EQ(console.KeyDeadlineMs(), -1);
}

TEST_F(TerminalConsoleTest, HandsTheTerminalToTheShellAndRedrawsWhenBack) {
  TerminalConsole console(clock_, slave_, slave_);
  console.Screen().Write("menu");
  console.Present();
  Drain(master_);

  console.SuspendForShell();
  EXPECT_TRUE(Cooked());
  EXPECT_TRUE(Contains(Drain(master_), "\x1b[?1049l"));
  EXPECT_EQ(console.WaitFd(), -1) << "the shell's keys are not the door's";
  console.Present();
  EXPECT_EQ(Drain(master_), "") << "drawn over the shell";

  console.ResumeAfterShell();
  EXPECT_TRUE(Raw());
  console.Present();
  const std::string redraw = Drain(master_);
  EXPECT_TRUE(Contains(redraw, "\x1b[?1049h"));
  EXPECT_TRUE(Contains(redraw, "menu")) << "the screen was not drawn whole again";
}

TEST_F(TerminalConsoleTest, AVanishedTerminalIsNoLongerWatched) {
  TerminalConsole console(clock_, slave_, slave_);
  close(master_);
  master_ = -1;
  EXPECT_EQ(console.ReadKey(), "");
  EXPECT_EQ(console.WaitFd(), -1) << "a hung-up descriptor would wake every wait at once";
  EXPECT_FALSE(console.HasTerminal());
  console.Screen().Write("still here");
  console.Present();
  EXPECT_EQ(console.Screen().RowText(1).substr(0, 10), "still here");
}

TEST(HeadlessConsoleTest, KeepsTheScreenAndNeverHasKeys) {
  SimClock clock;
  int out[2];
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  TerminalConsole on_pipe(clock, out[0], out[1]);  // not a terminal: headless
  TerminalConsole bare(clock);
  for (TerminalConsole* console : {&on_pipe, &bare}) {
    EXPECT_FALSE(console->HasTerminal());
    EXPECT_EQ(console->WaitFd(), -1);
    EXPECT_EQ(console->KeyDeadlineMs(), -1);
    EXPECT_EQ(console->ReadKey(), "");
    console->Screen().Write("local");
    console->Present();
    console->SuspendForShell();
    console->ResumeAfterShell();
    EXPECT_EQ(console->Screen().RowText(1).substr(0, 5), "local");
  }
  pollfd p{out[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0) << "a headless console wrote to its descriptor";
  close(out[0]);
  close(out[1]);
}

}  // namespace
}  // namespace gatehouse
