// The list sort's one-pass merge against the whole sort in memory.
#include "qsort/list_sort.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/list_fixture.h"

namespace qlist::testing {
namespace {

using listsort::SortedText;
using listsort::SortLimits;
using listsort::SortListFile;

class ListSortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qlist_sort_XXXXXX";
    dir_ = ::mkdtemp(templ);
    path_ = dir_ + "/BBSLIST.TXT";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Sorts `text` as a file with `limits`; the file afterwards.
  std::string Sorted(const std::string& text, const SortLimits& limits) {
    WriteFile(path_, text);
    EXPECT_EQ(SortListFile(path_, limits), 0);
    return ReadFile(path_);
  }

  std::string dir_, path_;
};

// The result of `run` in this process, or, for root (whom no folder's mode
// stops), in a child that runs as nobody; an error number fits the child's
// exit status.
int Unprivileged(const std::function<int()>& run) {
  if (::geteuid() != 0) return run();
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(255);
    ::_exit(run() & 0xff);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A random line: a few letters from a small alphabet (so that equal texts
// are common), with a random end.
std::string RandomLine(std::mt19937& rng, std::size_t max_len) {
  static const char kBytes[] = {'a', 'b', 'B', ' ', '\r', '\xC9', '\0'};
  static const char* const kEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r\r\n"};
  std::string line;
  for (std::size_t n = rng() % (max_len + 1); n > 0; --n) line += kBytes[rng() % 7];
  return line + kEnds[rng() % 5];
}

TEST_F(ListSortTest, GivesTheBytesOfTheWholeSortOnRandomLists) {
  std::mt19937 rng(1993);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    // A list sorted by the whole sort, some lines appended, sometimes a last
    // line without its end; sometimes an unsorted list.
    std::string text;
    for (int n = static_cast<int>(rng() % 40); n > 0; --n) text += RandomLine(rng, 6);
    if (rng() % 4 != 0) text = SortedText(text);
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) text += RandomLine(rng, 6);
    if (rng() % 4 == 0) text += "ab\r";
    // Windows from a few bytes (lines longer than the window) up; a tail
    // limit that sometimes sends the list to the whole sort.
    const SortLimits limits{.window = 1 + rng() % 64, .tail_limit = rng() % 2 ? 8u : 4096u};
    EXPECT_EQ(Visible(Sorted(text, limits)), Visible(SortedText(text)))
        << "list " << Visible(text) << " window " << limits.window;
  }
}

TEST_F(ListSortTest, MergesTheCasesThatMatter) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"one line appended into the middle", "a\r\nc\r\ne\r\nd\r\n", "a\r\nc\r\nd\r\ne\r\n"},
      {"appended before everything", "b\r\nc\r\na\r\n", "a\r\nb\r\nc\r\n"},
      {"an equal line goes after the one already there, keeping its end", "a\r\nb\r\nc\r\nb\n",
       "a\r\nb\r\nb\nc\r\n"},
      {"appended lines among themselves stay stable", "m\r\nz\r\nb\n\r\nb\r\na\r\n",
       "\r\na\r\nb\nb\r\nm\r\nz\r\n"},
      {"a last line without an end gets CR LF", "a\r\nb", "a\r\nb\r\n"},
      {"a CR that ends an unended last line is text", "b\r\na\r", "a\r\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t window : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
      EXPECT_EQ(Visible(Sorted(c.before, {.window = window})), Visible(c.after)) << window;
    }
  }
}

TEST_F(ListSortTest, LeavesASortedListUntouchedAndFailsWithoutChangingAnything) {
  WriteFile(path_, "a\r\nb\r\n");
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  EXPECT_EQ(SortListFile(path_), 0);
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  EXPECT_EQ(SortListFile(dir_ + "/MISSING.TXT"), ENOENT);
  // A folder that may not take the temporary file: the list stays as it was.
  WriteFile(path_, "b\r\na\r\n");
  ASSERT_EQ(::chmod(dir_.c_str(), 0555), 0);
  EXPECT_EQ(Unprivileged([this] { return SortListFile(path_); }), EACCES);
  ::chmod(dir_.c_str(), 0755);
  EXPECT_EQ(ReadFile(path_), "b\r\na\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace qlist::testing
