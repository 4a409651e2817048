// QSORT, the built program, as the door runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/list_fixture.h"
#include "platform/file_lock.h"

namespace qlist::testing {
namespace {

class QsortTest : public ListTest {
 protected:
  // Runs QSORT with `args` in the test's folder; its exit status. Standard
  // error is kept in err().
  // `as` goes in front of the program (another user, say).
  int Qsort(const std::string& args, const std::string& as = "") {
    EXPECT_FALSE(BinDir().empty()) << "QLIST_BIN_DIR is set by ctest";
    const std::string command = as + "'" + BinDir() + "/QSORT' " + args + " 2>qsort.err";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string err() { return ReadFile("qsort.err"); }
};

TEST_F(QsortTest, SortsLinesInByteOrderKeepingEachLineEnd) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"CR LF lines", "b\r\nc\r\na\r\n", "a\r\nb\r\nc\r\n"},
      {"each line keeps its own end", "b\na\r\n", "a\r\nb\n"},
      {"a last line without an end gets CR LF", "b\r\na", "a\r\nb\r\n"},
      {"byte order: upper before lower, box bytes last, empty lines first",
       "b\r\n\xC9x\r\nB\r\n\r\na b\r\n", "\r\nB\r\na b\r\nb\r\n\xC9x\r\n"},
      {"duplicates kept", "x\r\nx\r\na\r\n", "a\r\nx\r\nx\r\n"},
      {"empty file", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteList(c.before);
    EXPECT_EQ(Qsort("BBSLIST.TXT"), 0) << err();
    EXPECT_EQ(Visible(List()), Visible(c.after));
  }
}

TEST_F(QsortTest, FindsTheFileUnderAnyCaseAndKeepsItsMode) {
  WriteList("z\r\ny\r\n", "bbslist.txt");
  ::chmod("bbslist.txt", 0640);
  EXPECT_EQ(Qsort("BBSLIST.TXT"), 0) << err();
  EXPECT_EQ(List("bbslist.txt"), "y\r\nz\r\n");
  EXPECT_FALSE(std::filesystem::exists("BBSLIST.TXT"));
  struct stat st {};
  ASSERT_EQ(::stat("bbslist.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(QsortTest, FailsWithAMessageAndChangesNothing) {
  EXPECT_NE(Qsort("BBSLIST.TXT"), 0);
  EXPECT_NE(err().find("BBSLIST.TXT"), std::string::npos) << err();
  EXPECT_FALSE(std::filesystem::exists("BBSLIST.TXT"));
  EXPECT_FALSE(std::filesystem::exists("BBSLIST.TXT.LCK"));

  std::filesystem::create_directory("LIST.DIR");
  EXPECT_NE(Qsort("LIST.DIR"), 0);
  EXPECT_NE(err().find("LIST.DIR"), std::string::npos);

  EXPECT_NE(Qsort(""), 0);
  EXPECT_NE(err().find("usage"), std::string::npos);
}

TEST_F(QsortTest, RefusesAListThisUserMayNotWriteThoughTheFolderWouldLetItBeReplaced) {
  // Root may write any file: the sort then runs as nobody, for whom the
  // root-owned list is read-only.
  std::string as;
  if (::geteuid() == 0) as = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
  ASSERT_EQ(::chmod(".", 0777), 0);
  for (const std::string list : {"b\r\na\r\n", "a\r\nb\r\n"}) {
    SCOPED_TRACE(Visible(list));
    WriteList(list);
    ASSERT_EQ(::chmod("BBSLIST.TXT", 0444), 0);
    EXPECT_EQ(Qsort("BBSLIST.TXT", as), 1);
    EXPECT_NE(err().find("BBSLIST.TXT: cannot write"), std::string::npos) << err();
    EXPECT_EQ(List(), list);
    EXPECT_FALSE(std::filesystem::exists("BBSLIST.TXT.LCK"));
    std::filesystem::remove("BBSLIST.TXT");
  }
}

// The folder's names other than the list and its lock file.
std::vector<std::string> Debris() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename();
    if (name != "BBSLIST.TXT" && name != "BBSLIST.TXT.LCK" && name != "qsort.err") {
      names.push_back(name);
    }
  }
  return names;
}

// Lines in reverse order, `count` of them, so the sort has work to do.
std::string ReversedLines(int count) {
  std::string text;
  for (int i = count; i > 0; --i) {
    char line[64];
    std::snprintf(line, sizeof line, "%06d-555-0000  Town %06d  Board\r\n", i, i);
    text += line;
  }
  return text;
}

TEST_F(QsortTest, GivesUpOnAListAnotherProgramKeepsLockedAndChangesNothing) {
  const std::string list = "b\r\na\r\n";
  WriteList(list);
  const int held = ::open("BBSLIST.TXT.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // After its wait, which the test shortens to three seconds.
  EXPECT_EQ(Qsort("BBSLIST.TXT", std::string(gatehouse::kTestLockSecondsVariable) + "=3 "), 1);
  ::close(held);
  EXPECT_NE(err().find("BBSLIST.TXT: the list is locked by another program"), std::string::npos)
      << err();
  EXPECT_EQ(List(), list);
  EXPECT_TRUE(Debris().empty());
}

TEST_F(QsortTest, AListBeyondTheFileSizeLimitStaysAsItWasWithNoTemporaryFile) {
  const std::string list = ReversedLines(100);  // several 512-byte blocks
  WriteList(list);
  EXPECT_EQ(Qsort("BBSLIST.TXT", "ulimit -f 1; exec "), 1);
  EXPECT_NE(err().find("BBSLIST.TXT: cannot"), std::string::npos) << err();
  EXPECT_EQ(List(), list);
  EXPECT_TRUE(Debris().empty());
}

// A sort killed while it writes the sorted list leaves its temporary file;
// the next sort removes it under the lock.
TEST_F(QsortTest, TheNextSortRemovesTheTemporaryFileOfOneThatWasKilled) {
  WriteList(ReversedLines(400000));
  const int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, ".", IN_CREATE), 0);
  const std::string program = BinDir() + "/QSORT";
  const pid_t sort = ::fork();
  ASSERT_GE(sort, 0);
  if (sort == 0) {
    ::execl(program.c_str(), program.c_str(), "BBSLIST.TXT", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Wait for the temporary file to be made, then kill the sort.
  bool made = false;
  char buf[4096] __attribute__((aligned(alignof(inotify_event))));
  while (!made) {
    const ssize_t n = ::read(watch, buf, sizeof buf);
    if (n <= 0) break;
    for (char* p = buf; p < buf + n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(p);
      if (ev->len > 0 && std::string(ev->name).find(".gatehouse-") != std::string::npos)
        made = true;
      p += sizeof(inotify_event) + ev->len;
    }
  }
  ::kill(sort, SIGKILL);
  ::close(watch);
  int status = 0;
  ::waitpid(sort, &status, 0);
  ASSERT_TRUE(made);
  ASSERT_EQ(Debris().size(), 1u) << "the killed sort left its temporary file";

  WriteList("b\r\na\r\n");
  EXPECT_EQ(Qsort("BBSLIST.TXT"), 0) << err();
  EXPECT_EQ(List(), "a\r\nb\r\n");
  EXPECT_TRUE(Debris().empty());
}

}  // namespace
}  // namespace qlist::testing
