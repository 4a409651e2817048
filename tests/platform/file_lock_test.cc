#include "platform/file_lock.h"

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

namespace gatehouse {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "filelock-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static mode_t Mode(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
  }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // Whether another holder could take the lock of `path` right now.
  static bool LockIsFree(const std::string& path) {
    const int fd = open((path + ".LCK").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  }

  std::string dir_;
};

TEST_F(FileLockTest, HoldsAnExclusiveLockBesideTheFileUntilDestroyed) {
  const std::string list = Path("BBSLIST.TXT");
  {
    FileLock lock(list);
    ASSERT_TRUE(lock.held());
    EXPECT_TRUE(fs::exists(list + ".LCK"));
    EXPECT_FALSE(LockIsFree(list));
  }
  EXPECT_TRUE(LockIsFree(list));
  // The lock file stays: removing it would let two nodes lock two files.
  EXPECT_TRUE(fs::exists(list + ".LCK"));
}

TEST_F(FileLockTest, WaitsForTheHolderInAnotherProcess) {
  const std::string list = Path("BBSLIST.TXT");
  int ready[2], done[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(done), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileLock lock(list);
    char c = lock.held() ? 'y' : 'n';
    (void)!write(ready[1], &c, 1);
    (void)!read(done[0], &c, 1);  // hold until told
    std::ofstream(list, std::ios::app) << "child\n";
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  EXPECT_FALSE(LockIsFree(list));
  (void)!write(done[1], "x", 1);
  {
    FileLock lock(list);  // blocks until the child has written and exited
    ASSERT_TRUE(lock.held());
    std::ofstream(list, std::ios::app) << "parent\n";
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(Read(list), "child\nparent\n");
  for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// Another holder's lock: a lock of its own open file description, which a
// FileLock in this process conflicts with as another process's would.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& path)
      : fd_(open((path + ".LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_EQ(flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherHolder() { Release(); }
  void Release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

TEST_F(FileLockTest, GivesUpAfterTheWaitWhileAnotherHolderKeepsIt) {
  const std::string list = Path("BBSLIST.TXT");
  OtherHolder other(list);
  SimClock clock;
  int tries = 0;
  FileLock lock(list, clock, kLockWaitMs, [&] { ++tries; });
  EXPECT_FALSE(lock.held());
  EXPECT_TRUE(lock.busy());
  EXPECT_GE(clock.MonotonicMs(), kLockWaitMs);
  EXPECT_LT(clock.MonotonicMs(), kLockWaitMs + kLockRetryMs);
  // Tried again all along, with the watch run between the tries.
  EXPECT_GE(tries, static_cast<int>(kLockWaitMs / kLockRetryMs) - 1);
}

TEST_F(FileLockTest, TakesTheLockWhenTheHolderLetsGoDuringTheWait) {
  const std::string list = Path("BBSLIST.TXT");
  OtherHolder other(list);
  SimClock clock;
  FileLock lock(list, clock, kLockWaitMs, [&] {
    if (clock.MonotonicMs() >= 10000) other.Release();
  });
  EXPECT_TRUE(lock.held());
  EXPECT_EQ(lock.error(), 0);
  EXPECT_GE(clock.MonotonicMs(), 10000);
  EXPECT_LT(clock.MonotonicMs(), 10000 + 2 * kLockRetryMs);
}

// The watch between tries ends the call (a hang-up): the wait stops there,
// and the lock file is not left open behind the exception.
TEST_F(FileLockTest, AWatchThatEndsTheWaitLeavesNothingHeld) {
  const std::string list = Path("BBSLIST.TXT");
  auto other = std::make_unique<OtherHolder>(list);
  SimClock clock;
  struct HungUp {};
  EXPECT_THROW(FileLock(list, clock, kLockWaitMs, [] { throw HungUp{}; }), HungUp);
  EXPECT_EQ(clock.MonotonicMs(), 0);
  other.reset();
  EXPECT_TRUE(LockIsFree(list));
}

TEST_F(FileLockTest, IsNotHeldWhenTheLockFileCannotBeCreated) {
  FileLock lock(Path("no-such-dir/BBSLIST.TXT"));
  EXPECT_FALSE(lock.held());
  EXPECT_FALSE(lock.busy());
  EXPECT_EQ(lock.error(), ENOENT);
}

// Nodes of one board may run as different users: a lock file made by
// another user, which this one may only read, still gives the lock.
TEST_F(FileLockTest, ALockFileThisUserMayOnlyReadStillLocks) {
  const std::string list = Path("BBSLIST.TXT");
  ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  const int made = open((list + ".LCK").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0444);
  ASSERT_GE(made, 0);
  close(made);
  ASSERT_EQ(chmod((list + ".LCK").c_str(), 0444), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root may write any file: the child drops to nobody to be refused.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    FileLock lock(list);
    if (!lock.held()) _exit(1);
    const int other = open((list + ".LCK").c_str(), O_RDONLY | O_CLOEXEC);
    const bool excluded = other >= 0 && flock(other, LOCK_EX | LOCK_NB) != 0;
    _exit(excluded ? 0 : 3);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(FileLockTest, ReplaceWritesTheWholeFileAndKeepsItsPermissions) {
  const std::string drop = Path("DOOR.SYS");
  std::ofstream(drop) << "old contents that are longer than the new ones\r\n";
  chmod(drop.c_str(), 0640);

  EXPECT_EQ(ReplaceFileAtomically(drop, "COM1:\r\n"), 0);
  EXPECT_EQ(Read(drop), "COM1:\r\n");
  EXPECT_EQ(Mode(drop), 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"DOOR.SYS"});
}

TEST_F(FileLockTest, ReplaceCreatesAMissingFileReadableByAll) {
  const std::string drop = Path("NEW.SYS");
  const mode_t old_mask = umask(077);
  EXPECT_EQ(ReplaceFileAtomically(drop, std::string("a\0b", 3)), 0);
  umask(old_mask);
  EXPECT_EQ(Read(drop), std::string("a\0b", 3));
  EXPECT_EQ(Mode(drop), 0644u);
}

TEST_F(FileLockTest, ReplaceThroughALinkReplacesTheFileItPointsAt) {
  fs::create_directory(Path("shared"));
  const std::string target = Path("shared/BBSLIST.TXT");
  std::ofstream(target) << "old\r\n";
  fs::create_symlink(target, Path("BBSLIST.TXT"));

  EXPECT_EQ(ReplaceFileAtomically(Path("BBSLIST.TXT"), "new\r\n"), 0);
  EXPECT_TRUE(fs::is_symlink(Path("BBSLIST.TXT")));
  EXPECT_EQ(Read(target), "new\r\n");
}

TEST_F(FileLockTest, AFailedReplaceLeavesNothingBehind) {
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

// A hang-up that ends the sort (or the door) while it replaces a file: the
// signal waits until the new file is in place, so neither a temporary file
// nor a half-written list is left behind.
TEST_F(FileLockTest, ASignalDuringAReplaceEndsTheProgramOnlyAfterIt) {
  const std::string list = Path("BBSLIST.TXT");
  std::ofstream(list) << "old\r\n";
  const std::string data(32 << 20, 'x');
  for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) {
    SCOPED_TRACE(sig);
    // The temporary file's creation is the moment the replace has begun.
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(sig, SIG_DFL);
      _exit(ReplaceFileAtomically(list, data) == 0 ? 0 : 1);
    }
    char events[4096];
    const bool began = read(watch, events, sizeof events) > 0;
    kill(child, sig);
    close(watch);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(began);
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

TEST_F(FileLockTest, StaleTemporariesOfTheFileAreRemovedAndNothingElse) {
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

TEST_F(FileLockTest, ReplaceRemovesTheStaleTemporariesOfItsFileFirst) {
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
TEST_F(FileLockTest, AWriterKilledMidwayLeavesATemporaryTheNextOneRemoves) {
  const std::string list = Path("BBSLIST.TXT");
  std::ofstream(list) << "old\r\n";
  const std::string data(32 << 20, 'x');
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, dir_.c_str(), IN_CREATE), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(ReplaceFileAtomically(list, data) == 0 ? 0 : 1);
  char events[4096];
  const bool began = read(watch, events, sizeof events) > 0;
  kill(child, SIGKILL);
  close(watch);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(began);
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

TEST_F(FileLockTest, AnAppendThatCannotCompleteLeavesTheFileAsItWas) {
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

TEST_F(FileLockTest, AReplaceThatCannotCompleteLeavesTheOldFileAndNoTemporary) {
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
