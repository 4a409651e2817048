// With /FD the caller is on the door's standard input and output: that
// terminal is never the sysop's console, whatever else the command tail
// holds, so the caller's keys never reach the sysop keys (the shell above
// all) and the sysop's screen is never drawn to the caller.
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

TEST(SysopConsoleTest, CallerOnATerminalWithLocalInTheConfigPathGetsNoSysopKeys) {
  TempDir dir;
  // The board keeps its doors under a folder named "local".
  ASSERT_EQ(mkdir(dir.File("local").c_str(), 0755), 0);
  dir.Write("local/QLIST.CFG", dir.path() + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  dir.Write("local/BBSLIST.TXT", "413-555-0123  Springfield, MA        The Example Board  &=\r\n");
  // The sysop's shell, were it ever started, leaves a mark.
  dir.Write("shell.sh", "#!/bin/sh\ntouch " + dir.File("shell-ran") + "\n");
  ASSERT_EQ(chmod(dir.File("shell.sh").c_str(), 0755), 0);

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

  std::string got;
  DrainFor(master, got, 1000);
  // F5 (the shell) as an xterm sends it; a console on this terminal would
  // take it at the menu, after the welcome's seven seconds.
  const std::string f5 = "\x1b[15~";
  ASSERT_EQ(write(master, f5.data(), f5.size()), static_cast<ssize_t>(f5.size()));
  DrainFor(master, got, 8500);

  kill(pid, SIGTERM);
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 50 && !ended; ++i) {
    DrainFor(master, got, 100);
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  close(master);
  close(slave);

  EXPECT_FALSE(dir.Exists("shell-ran")) << "the caller's F5 started the sysop's shell";
  EXPECT_EQ(got.find("\x1b[?1049h"), std::string::npos)
      << "the sysop's screen was drawn on the caller's terminal";
  EXPECT_TRUE(ended);
}

}  // namespace
}  // namespace gatehouse::e2e
