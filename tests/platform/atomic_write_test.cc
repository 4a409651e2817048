#include "platform/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace gatehouse {
namespace {

namespace fs = std::filesystem;

using AtomicWriteTest = TempDirTest;

TEST_F(AtomicWriteTest, ReplaceWritesTheWholeFileAndKeepsItsPermissions) {
  const std::string drop = Path("DOOR.SYS");
  std::ofstream(drop) << "old contents that are longer than the new ones\r\n";
  chmod(drop.c_str(), 0640);

  EXPECT_EQ(ReplaceFileAtomically(drop, "COM1:\r\n"), 0);
  EXPECT_EQ(Read(drop), "COM1:\r\n");
  EXPECT_EQ(Mode(drop), 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(AtomicWriteTest, ReplaceCreatesAMissingFileReadableByAll) {
  const std::string drop = Path("NEW.SYS");
  const mode_t old_mask = umask(077);
  EXPECT_EQ(ReplaceFileAtomically(drop, std::string("a\0b", 3)), 0);
  umask(old_mask);
  EXPECT_EQ(Read(drop), std::string("a\0b", 3));
  EXPECT_EQ(Mode(drop), 0644u);
}

TEST_F(AtomicWriteTest, ReplaceThroughALinkReplacesTheFileItPointsAt) {
  fs::create_directory(Path("shared"));
  const std::string target = Path("shared/BBSLIST.TXT");
  std::ofstream(target) << "old\r\n";
  fs::create_symlink(target, Path("BBSLIST.TXT"));

  EXPECT_EQ(ReplaceFileAtomically(Path("BBSLIST.TXT"), "new\r\n"), 0);
  EXPECT_TRUE(fs::is_symlink(Path("BBSLIST.TXT")));
  EXPECT_EQ(Read(target), "new\r\n");
}

TEST_F(AtomicWriteTest, AFailedReplaceLeavesNothingBehind) {
  std::ofstream(Path("plain")) << "x";
  struct Case {
    std::string path;
    int expected_errno;
  } const cases[] = {
      {Path("missing/DOOR.SYS"), ENOENT},
      {Path("plain/DOOR.SYS"), ENOTDIR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReplaceFileAtomically(c.path, "data"), c.expected_errno) << c.path;
  }
  // Renaming onto a directory fails after the temporary file was written:
  // the temporary file goes, the directory stays.
  fs::create_directory(Path("DIR.SYS"));
  EXPECT_NE(ReplaceFileAtomically(Path("DIR.SYS"), "data"), 0);
  EXPECT_TRUE(fs::is_directory(Path("DIR.SYS")));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"DIR.SYS", "plain"}));
}

// Starts a child that replaces `list` in `dir` by `data`, sends it `sig` as
// soon as its temporary file appears (the moment the replace has begun), and
// returns its wait status; -1 when the start was not seen.
int SignalAWriterOnceItBegins(const std::string& dir, const std::string& list,
                              const std::string& data, int sig) {
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0) return -1;
  const pid_t child = inotify_add_watch(watch, dir.c_str(), IN_CREATE) >= 0 ? fork() : pid_t{-1};
  if (child == 0) {
    signal(sig, SIG_DFL);
    _exit(ReplaceFileAtomically(list, data) == 0 ? 0 : 1);
  }
  if (child < 0) {
    close(watch);
    return -1;
  }
  char events[4096];
  const bool began = read(watch, events, sizeof events) > 0;
  kill(child, sig);
  close(watch);
  int status = 0;
  waitpid(child, &status, 0);
  return began ? status : -1;
}

// A hang-up that ends the sort (or the door) while it replaces a file: the
// signal waits until the new file is in place, so neither a temporary file
// nor a half-written list is left behind.
TEST_F(AtomicWriteTest, ASignalDuringAReplaceEndsTheProgramOnlyAfterIt) {
  const std::string list = Path("BBSLIST.TXT");
  std::ofstream(list) << "old\r\n";
  const std::string data(32 << 20, 'x');
  for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(sig);
    const int status = SignalAWriterOnceItBegins(dir_, list, data, sig);
    ASSERT_NE(status, -1) << "the replace was not seen to begin";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig);
    EXPECT_EQ(Entries(), std::vector<std::string>{"BBSLIST.TXT"});
    EXPECT_EQ(fs::file_size(list), data.size());
    std::ofstream(list, std::ios::trunc) << "old\r\n";
  }
}

// What a writer killed midway leaves: its temporary file under its own name,
// unlocked since the writer is gone.
void LeaveTemporary(const std::string& path, std::string_view content = "half") {
  std::ofstream(path, std::ios::binary) << content;
}

TEST_F(AtomicWriteTest, StaleTemporariesOfTheFileAreRemovedAndNothingElse) {
  const std::string list = Path("BBSLIST.TXT");
  std::ofstream(list) << "a\r\n";
  const std::vector<std::string> stale = {"BBSLIST.TXT.gatehouse-a1B2c3",
                                          "BBSLIST.TXT.gatehouse-ZZZZZZ"};
  const std::vector<std::string> kept = {
      "BBSLIST.TXT.backup",             // the sysop's own file
      "BBSLIST.TXT.LCK",                // the lock file
      "BBSLIST.TXT.gatehouse-a1B2c",    // not a name the writer gives
      "BBSLIST.TXT.gatehouse-a1B2c3d",  //
      "BBSLIST.TXT.gatehouse-a1B2-3",   //
      "BBSLIST.TXT.gatehouse-live00",   // its writer is alive and holds it
      "DOOR.SYS.gatehouse-a1B2c3",      // another file's
  };
  for (const auto& name : stale) LeaveTemporary(Path(name));
  for (const auto& name : kept) LeaveTemporary(Path(name));
  fs::create_directory(Path("BBSLIST.TXT.gatehouse-dir000"));
  const int live = open(Path("BBSLIST.TXT.gatehouse-live00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(live, LOCK_EX), 0);

  RemoveStaleTemporaries(list);
  close(live);

  std::vector<std::string> want = kept;
  want.push_back("BBSLIST.TXT");
  want.push_back("BBSLIST.TXT.gatehouse-dir000");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(Entries(), want);
}

TEST_F(AtomicWriteTest, ReplaceRemovesTheStaleTemporariesOfItsFileFirst) {
  fs::create_directory(Path("shared"));
  const std::string target = Path("shared/DOOR.SYS");
  std::ofstream(target) << "old\r\n";
  fs::create_symlink(target, Path("DOOR.SYS"));
  LeaveTemporary(Path("shared/DOOR.SYS.gatehouse-Qx81Lm"));

  EXPECT_EQ(ReplaceFileAtomically(Path("DOOR.SYS"), "new\r\n"), 0);
  EXPECT_EQ(Read(target), "new\r\n");
  EXPECT_FALSE(fs::exists(Path("shared/DOOR.SYS.gatehouse-Qx81Lm")));
}

// A writer killed while it writes its temporary file: the file stays, and
// the next writer of the list clears it away.
TEST_F(AtomicWriteTest, AWriterKilledMidwayLeavesATemporaryTheNextOneRemoves) {
  const std::string list = Path("BBSLIST.TXT");
  std::ofstream(list) << "old\r\n";
  const std::string data(32 << 20, 'x');
  const int status = SignalAWriterOnceItBegins(dir_, list, data, SIGKILL);
  ASSERT_NE(status, -1) << "the replace was not seen to begin";
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(Entries().size(), 2u) << "the killed writer left its temporary file";
  EXPECT_EQ(Read(list), "old\r\n");

  EXPECT_EQ(ReplaceFileAtomically(list, "new\r\n"), 0);
  EXPECT_EQ(Entries(), std::vector<std::string>{"BBSLIST.TXT"});
  EXPECT_EQ(Read(list), "new\r\n");
}

// Runs `body` in a child whose files may grow to `limit` bytes, with SIGXFSZ
// ignored as the door and QSORT ignore it; the child's exit code.
int UnderFileSizeLimit(rlim_t limit, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(100);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(AtomicWriteTest, AnAppendThatCannotCompleteLeavesTheFileAsItWas) {
  const std::string list = Path("BBSLIST.TXT");
  const std::string before = "617-555-1234  Boston MA  The Hub BBS  &=!\r\n";
  const std::string line = "999-555-0000  Full Town  Never Whole  @\r\n";
  struct Case {
    const char* name;
    rlim_t limit;
  } const cases[] = {
      {"the limit falls inside the line: a short write", before.size() + 10},
      {"the limit is the file's size: the write is refused", before.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(list, std::ios::binary | std::ios::trunc) << before;
    const int rc = UnderFileSizeLimit(c.limit, [&] {
      const int fd = open(list.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      const int err = AppendInOneWrite(fd, line);
      return err == ENOSPC || err == EFBIG ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(Read(list), before);
  }
  const int fd = open(list.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  EXPECT_EQ(AppendInOneWrite(fd, line), 0);
  close(fd);
  EXPECT_EQ(Read(list), before + line);
}

TEST_F(AtomicWriteTest, AReplaceThatCannotCompleteLeavesTheOldFileAndNoTemporary) {
  const std::string drop = Path("DOOR.SYS");
  const std::string before = "COM1:\r\n19200\r\n";
  std::ofstream(drop, std::ios::binary) << before;
  const int rc = UnderFileSizeLimit(before.size() + 4, [&] {
    return ReplaceFileAtomically(drop, before + "a longer file than the limit\r\n") == EFBIG ? 0
                                                                                             : 1;
  });
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(Read(drop), before);
  EXPECT_EQ(Entries(), std::vector<std::string>{"DOOR.SYS"});
}

}  // namespace
}  // namespace gatehouse
