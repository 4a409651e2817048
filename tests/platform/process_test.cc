#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace gatehouse {
namespace {

namespace fs = std::filesystem;

class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "process-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // An executable shell script in the temporary folder.
  std::string Script(const std::string& name, const std::string& body) const {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  std::string dir_;
};

// True when signal `sig` is ignored in the shell's own status: $$ is the
// shell, whose dispositions came through exec from the door.
std::string IgnoredTest(int sig) {
  return "ign=$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status); "
         "[ $(( 0x$ign & " +
         std::to_string(1ULL << (sig - 1)) + " )) -ne 0 ]";
}

TEST_F(ProcessTest, QuietCommandReportsTheExitStatus) {
  struct Case {
    std::string command;
    int expected;
  } const cases[] = {
      {"true", 0},
      {"exit 3", 3},
      {"no-such-program-anywhere", 127},
      {"kill -KILL $$", -1},  // did not exit normally
  };
  for (const Case& c : cases) EXPECT_EQ(RunQuietCommand(c.command), c.expected) << c.command;
}

TEST_F(ProcessTest, QuietCommandRunsInTheCurrentDirectoryOnDevNull) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(RunQuietCommand("echo sorted > out.txt"), 0);
  EXPECT_TRUE(fs::exists(fs::path(dir_) / "out.txt"));
  fs::current_path(previous);

  const std::string on_null =
      "for fd in 0 1 2; do [ \"$(readlink /proc/$$/fd/$fd)\" = /dev/null ] || exit 1; done";
  EXPECT_EQ(RunQuietCommand(on_null), 0);
}

TEST_F(ProcessTest, QuietCommandInheritsNoOtherDescriptorAndNoIgnoredSigpipe) {
  int leaked[2];
  ASSERT_EQ(pipe(leaked), 0);  // deliberately without close-on-exec
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);

  const std::string fd = std::to_string(leaked[1]);
  EXPECT_EQ(RunQuietCommand("[ ! -e /proc/$$/fd/" + fd + " ]"), 0);
  EXPECT_NE(RunQuietCommand(IgnoredTest(SIGPIPE)), 0);

  sigaction(SIGPIPE, &old, nullptr);
  close(leaked[0]);
  close(leaked[1]);
}

TEST_F(ProcessTest, ShellRunsFromTheShellVariableWithOrdinarySignals) {
  const std::string shell =
      Script("shell.sh", IgnoredTest(SIGINT) + " && exit 10; " + IgnoredTest(SIGQUIT) +
                             " && exit 11; " + IgnoredTest(SIGPIPE) + " && exit 12; exit 7");
  const char* previous = std::getenv("SHELL");
  const std::string saved = previous != nullptr ? previous : "";
  setenv("SHELL", shell.c_str(), 1);
  EXPECT_EQ(RunInteractiveShell(), 7);

  setenv("SHELL", (dir_ + "/missing-shell").c_str(), 1);
  EXPECT_EQ(RunInteractiveShell(), -1);

  if (previous != nullptr) {
    setenv("SHELL", saved.c_str(), 1);
  } else {
    unsetenv("SHELL");
  }
}

TEST_F(ProcessTest, DoorSurvivesTheSysopsInterruptKeysWhileTheShellRuns) {
  // The shell interrupts its parent as a terminal's Ctrl-C would (the whole
  // foreground group gets SIGINT and SIGQUIT). Run in a child process, so a
  // failure shows as its death rather than the test binary's.
  const std::string shell = Script("interrupt.sh", "kill -INT $PPID; kill -QUIT $PPID; exit 5");
  const pid_t door = fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    setenv("SHELL", shell.c_str(), 1);
    struct sigaction before {};
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &before);
    const int status = RunInteractiveShell();
    sigaction(SIGINT, nullptr, &after);
    // The door's own disposition is back after the shell.
    _exit(status == 5 && before.sa_handler == after.sa_handler ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(door, &status, 0), door);
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ProcessTest, AProgramRunsWithoutAShellItsErrorsKept) {
  // Words reach the program as they are: no shell reads them.
  const std::string args = dir_ + "/args";
  const std::string prog =
      Script("prog", "printf '%s|' \"$@\" > " + args + "; echo 'cannot sort' >&2; exit 4");
  std::string errors;
  int start_errno = 0;
  EXPECT_EQ(RunQuietProgram({prog, "a b", "$(touch x);", "*"}, &errors, &start_errno), 4);
  EXPECT_EQ(start_errno, 0);
  EXPECT_EQ(errors, "cannot sort\n");
  std::ifstream in(args);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "a b|$(touch x);|*|");
  EXPECT_FALSE(fs::exists("x"));
}

TEST_F(ProcessTest, AProgramThatCannotStartSaysWhy) {
  int start_errno = 0;
  EXPECT_EQ(RunQuietProgram({dir_ + "/missing"}, nullptr, &start_errno), -1);
  EXPECT_EQ(start_errno, ENOENT);
  // Lots of output on standard error never blocks the program.
  std::string errors;
  EXPECT_EQ(RunQuietProgram({Script("chatty", "head -c 200000 /dev/zero >&2")}, &errors), 0);
  EXPECT_EQ(errors.size(), 1000u);
}

TEST_F(ProcessTest, AWatchedProgramIsLookedAtWhileItRunsAndLeftWhenTheWatchThrows) {
  // The watch runs while the program runs, and its errors are still kept.
  int looks = 0;
  std::string errors;
  EXPECT_EQ(RunQuietProgram({Script("slow", "sleep 1; echo done >&2; exit 3")}, &errors, nullptr,
                            [&] { ++looks; }),
            3);
  EXPECT_GE(looks, 2);
  EXPECT_EQ(errors, "done\n");
  // A watch that throws (the caller hung up) ends the wait at once; the
  // program finishes by itself.
  const std::string marker = dir_ + "/finished";
  struct HungUp {};
  EXPECT_THROW(RunQuietProgram({Script("stuck", "sleep 1; touch " + marker)}, &errors, nullptr,
                               [] { throw HungUp{}; }),
               HungUp);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ProcessTest, ACompanionProgramIsFoundBesideTheDoorThenOnThePath) {
  ASSERT_EQ(mkdir((dir_ + "/door").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/bin").c_str(), 0755), 0);
  const std::string on_path = Script("bin/TOOL", "exit 0");
  const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", ("relative:" + dir_ + "/bin").c_str(), 1);
  bool beside = true;
  EXPECT_EQ(FindCompanionProgram("TOOL", dir_ + "/door", &beside), on_path);
  EXPECT_FALSE(beside);
  const std::string in_door = Script("door/TOOL", "exit 0");
  EXPECT_EQ(FindCompanionProgram("TOOL", dir_ + "/door", &beside), in_door);
  EXPECT_TRUE(beside);
  // A file that cannot be run is passed over; empty and relative PATH
  // entries (the working folder) are never searched.
  chmod(in_door.c_str(), 0644);
  EXPECT_EQ(FindCompanionProgram("TOOL", dir_ + "/door"), on_path);
  const fs::path cwd = fs::current_path();
  fs::current_path(dir_ + "/bin");
  setenv("PATH", ":.:relative", 1);
  EXPECT_EQ(FindCompanionProgram("TOOL", ""), "");
  fs::current_path(cwd);
  setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
}  // namespace gatehouse
