// The door's own terminal is the sysop's console only in a LOCAL session or
// with /CONSOLE. With /FD the caller is on the door's standard input and
// output, and a board may run the door on the caller's own terminal with a
// port tail such as /1: either way the caller's keys never reach the sysop
// keys (the shell above all) and the sysop's screen is never drawn to the
// caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

// Reads what the door sends to `master` for `ms` milliseconds.
void DrainFor(int master, std::string& got, int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return;
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

// Reads what the door sends to `master` until `got` holds `needle`, for up
// to `ms` milliseconds; whether it came.
bool DrainUntil(int master, std::string& got, std::string_view needle, int ms = 15000) {
  for (int waited = 0; waited < ms && got.find(needle) == std::string::npos; waited += 100) {
    DrainFor(master, got, 100);
  }
  return got.find(needle) != std::string::npos;
}

// Starts qlist in `dir` with `args`, its standard input and output on the
// terminal `term`, the serial port of COM1 at `port_path`, and $SHELL a
// script that leaves a mark. The door holds none of the test's descriptors.
pid_t StartOnTerminal(const TempDir& dir, int term, const std::string& port_path,
                      const std::vector<std::string>& args) {
  const std::string program = BinDir() + "/qlist";
  const std::string shell = dir.File("shell.sh");
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(dir.path().c_str()) != 0) _exit(126);
  setenv("SHELL", shell.c_str(), 1);
  setenv("GATEHOUSE_COM1", port_path.c_str(), 1);
  setsid();  // the terminal is the door's, as under a getty
  dup2(term, 0);
  dup2(term, 1);
  const int err = open("stderr.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err >= 0) dup2(err, 2);
  close_range(3, ~0U, 0);
  std::vector<char*> argv = {const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(program.c_str(), argv.data());
  _exit(127);
}

// Waits up to `ms` for `pid` to end, reading what it sends to `master` (-1:
// none); its exit code, or -1 (killed) when it did not.
int EndOf(pid_t pid, int master, std::string& got, int ms) {
  int status = 0;
  for (int waited = 0; waited < ms; waited += 100) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (master >= 0) {
      DrainFor(master, got, 100);
    } else {
      usleep(100000);
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

void WriteShellMark(const TempDir& dir) {
  dir.Write("shell.sh", "#!/bin/sh\ntouch " + dir.File("shell-ran") + "\n");
  ASSERT_EQ(chmod(dir.File("shell.sh").c_str(), 0755), 0);
}

TEST(SysopConsoleTest, CallerOnATerminalWithLocalInTheConfigPathGetsNoSysopKeys) {
  TempDir dir;
  // The board keeps its doors under a folder named "local".
  ASSERT_EQ(mkdir(dir.File("local").c_str(), 0755), 0);
  dir.Write("local/QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  dir.Write("DOOR.SYS", AnsiCallerDoorSys());
  dir.Write("local/BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
  // The sysop's shell, were it ever started, leaves a mark.
  ASSERT_NO_FATAL_FAILURE(WriteShellMark(dir));

  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string program = BinDir() + "/qlist";
  const std::string config = dir.File("local/QLIST.CFG");
  const std::string shell = dir.File("shell.sh");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.File("local").c_str()) != 0) _exit(126);
    setenv("SHELL", shell.c_str(), 1);
    dup2(slave, 0);
    dup2(slave, 1);
    const int err = open("stderr.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) dup2(err, 2);
    close(master);
    close(slave);
    execl(program.c_str(), program.c_str(), config.c_str(), "/FD", static_cast<char*>(nullptr));
    _exit(127);
  }

  // The caller answers the ANSI query and waits for the menu, where a
  // console on this terminal would take F5 (the shell) as an xterm sends it.
  std::string got;
  DrainUntil(master, got, "\x1b[6n");
  const std::string query_answer = "\x1b[1;1R";
  ASSERT_EQ(write(master, query_answer.data(), query_answer.size()),
            static_cast<ssize_t>(query_answer.size()));
  ASSERT_TRUE(DrainUntil(master, got, "Choose Option Wanted")) << got;
  const std::string f5 = "\x1b[15~";
  ASSERT_EQ(write(master, f5.data(), f5.size()), static_cast<ssize_t>(f5.size()));
  DrainFor(master, got, 300);
  // Then "S": by its prompt the door has dealt with F5, and any shell it
  // started has left its mark.
  ASSERT_EQ(write(master, "S", 1), 1);
  EXPECT_TRUE(DrainUntil(master, got, "Search by:")) << got;

  close(master);  // the caller hangs up
  std::string after;
  const int code = EndOf(pid, -1, after, 20000);
  close(slave);

  EXPECT_FALSE(dir.Exists("shell-ran")) << "the caller's F5 started the sysop's shell";
  EXPECT_EQ(got.find("\x1b[?1049h"), std::string::npos)
      << "the sysop's screen was drawn on the caller's terminal";
  EXPECT_EQ(code, 0);
}

// A board that runs the door on the caller's own terminal (its line is the
// door's standard input and output, and the port of the drop file too),
// with the tail of a direct port.
TEST(SysopConsoleTest, CallerOnTheDoorsTerminalWithADirectPortGetsNoSysopKeys) {
  TempDir dir;
  dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  dir.Write("DOOR.SYS", AnsiCallerDoorSys());
  dir.Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
  WriteShellMark(dir);

  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const std::string line = ptsname(master);
  const pid_t pid = StartOnTerminal(dir, slave, line, {dir.File("QLIST.CFG"), "/1"});
  ASSERT_GT(pid, 0);

  std::string got;
  DrainUntil(master, got, "\x1b[6n");
  const std::string query_answer = "\x1b[1;1R";
  ASSERT_EQ(write(master, query_answer.data(), query_answer.size()),
            static_cast<ssize_t>(query_answer.size()));
  // At the menu, after the welcome's seven seconds: F5 (the shell), Up (more
  // time), F8 (the sysop's hang-up) as an xterm sends them.
  ASSERT_TRUE(DrainUntil(master, got, "Choose Option Wanted")) << got;
  // The caller's own keys, which the menu has no use for; then "S", whose
  // prompt shows the call went on past them.
  for (const std::string key : {"\x1b[15~", "\x1b[19~", "\x1b[A", "\x1b[A"}) {
    ASSERT_EQ(write(master, key.data(), key.size()), static_cast<ssize_t>(key.size()));
    DrainFor(master, got, 300);
  }
  ASSERT_EQ(write(master, "S", 1), 1);
  EXPECT_TRUE(DrainUntil(master, got, "Search by:")) << "F8 ended the call";
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "F8 ended the call";
  close(master);  // the caller hangs up
  std::string after;
  const int code = EndOf(pid, -1, after, 20000);
  close(slave);

  EXPECT_EQ(code, 0);
  EXPECT_FALSE(dir.Exists("shell-ran")) << "the caller's F5 started the sysop's shell";
  EXPECT_EQ(got.find("\x1b[?1049h"), std::string::npos)
      << "the sysop's screen was drawn on the caller's terminal";
  // The minutes left go back as the board gave them, less time spent: the
  // Up arrows added none.
  const std::vector<std::string> lines = CrLfLines(dir.Read("DOOR.SYS"));
  ASSERT_GT(lines.size(), 18u);
  EXPECT_LE(std::atoi(lines[18].c_str()), 126);
}

// With /CONSOLE the sysop who runs a call on a port at the machine's own
// screen gets the console there.
TEST(SysopConsoleTest, ConsoleWordPutsTheSysopsScreenOnTheDoorsTerminal) {
  TempDir dir;
  dir.Write("QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  dir.Write("DOOR.SYS", AnsiCallerDoorSys());
  dir.Write("BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
  WriteShellMark(dir);

  int console = -1, console_slave = -1, port = -1, port_slave = -1;
  ASSERT_EQ(openpty(&console, &console_slave, nullptr, nullptr, nullptr), 0);
  ASSERT_EQ(openpty(&port, &port_slave, nullptr, nullptr, nullptr), 0);
  const pid_t pid =
      StartOnTerminal(dir, console_slave, ptsname(port), {dir.File("QLIST.CFG"), "/1", "/console"});
  ASSERT_GT(pid, 0);

  std::string on_console;
  DrainUntil(console, on_console, "\x1b[?1049h", 10000);
  kill(pid, SIGTERM);
  EXPECT_EQ(EndOf(pid, console, on_console, 20000), 0);
  for (int fd : {console, console_slave, port, port_slave}) close(fd);
  EXPECT_NE(on_console.find("\x1b[?1049h"), std::string::npos)
      << "no sysop's screen on the door's terminal";
}

}  // namespace
}  // namespace gatehouse::e2e
