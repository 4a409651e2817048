// QSORT, the built program, as the door runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/list_fixture.h"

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

}  // namespace
}  // namespace qlist::testing
