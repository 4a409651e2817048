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

#include "support/temp_dir.h"

namespace gatehouse {
namespace {

namespace fs = std::filesystem;

class FileLockTest : public TempDirTest {
 protected:
  // Whether another holder could take the lock of `path` right now.
  static bool LockIsFree(const std::string& path) {
    const int fd = open((path + ".LCK").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return true;
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    close(fd);
    return free;
  }
};

// The test suite may shorten the wait through the environment; nothing there
// lengthens it.
TEST(LockWait, IsThirtySecondsUnlessTheTestSuiteShortensIt) {
  const struct {
    const char* value;  // nullptr: unset
    std::int64_t ms;
  } cases[] = {{nullptr, 30000}, {"3", 3000}, {"0", 0},      {"9", 9000},
               {"10", 30000},    {"", 30000}, {"-1", 30000}, {"3s", 30000}};
  for (const auto& c : cases) {
    if (c.value == nullptr) {
      unsetenv(kTestLockSecondsVariable);
    } else {
      setenv(kTestLockSecondsVariable, c.value, 1);
    }
    EXPECT_EQ(LockWaitMs(), c.ms) << (c.value == nullptr ? "unset" : c.value);
  }
  unsetenv(kTestLockSecondsVariable);
}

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

}  // namespace
}  // namespace gatehouse
