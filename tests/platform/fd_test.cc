#include "platform/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <utility>

#include "support/temp_dir.h"

namespace gatehouse {
namespace {

using FdTest = TempDirTest;

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST_F(FdTest, TheDescriptorIsClosedOnceByWhoeverHoldsItLast) {
  int raw = -1;
  {
    UniqueFd first = OpenFd(Path("a"), O_RDWR | O_CREAT, 0600);
    ASSERT_TRUE(first.valid());
    raw = first.get();
    EXPECT_NE(fcntl(raw, F_GETFD) & FD_CLOEXEC, 0) << "opened close-on-exec";
    UniqueFd second = std::move(first);
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), raw);
    second = std::move(second);  // a move onto itself keeps it
    EXPECT_TRUE(IsOpen(raw));
    UniqueFd third;
    third = std::move(second);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw));

  UniqueFd held = OpenFd(Path("a"), O_RDONLY);
  raw = held.get();
  held = OpenFd(Path("missing"), O_RDONLY);
  EXPECT_FALSE(held.valid());
  EXPECT_EQ(errno, ENOENT);
  EXPECT_FALSE(IsOpen(raw)) << "the descriptor replaced is closed";

  UniqueFd closing = OpenFd(Path("a"), O_RDONLY);
  raw = closing.get();
  EXPECT_EQ(closing.Close(), 0);
  EXPECT_FALSE(closing.valid());
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(closing.Close(), 0) << "nothing held, nothing closed";

  UniqueFd kept = OpenFd(Path("a"), O_RDONLY);
  raw = kept.Release();
  EXPECT_FALSE(kept.valid());
  EXPECT_TRUE(IsOpen(raw));
  ::close(raw);
}

// A pipe takes at most its buffer in one write: the rest must follow in more
// writes, and the reader must gather them all.
TEST_F(FdTest, WholeReadsAndWritesGoOnUntilEverythingIsThrough) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  UniqueFd in(ends[0]), out(ends[1]);
  std::string data(1 << 20, '\0');
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  int written = -1;
  std::thread writer([&] {
    written = WriteAll(out.get(), data);
    out.Reset();
  });
  std::string got = "kept:";
  EXPECT_EQ(ReadAll(in.get(), got), 0);
  writer.join();
  EXPECT_EQ(written, 0);
  EXPECT_EQ(got, "kept:" + data);

  UniqueFd file = OpenFd(Path("f"), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_EQ(WriteAll(file.get(), "0123456789"), 0);
  ASSERT_EQ(WriteAllAt(file.get(), "ab", 3), 0);
  char buf[16] = {};
  EXPECT_EQ(ReadFullAt(file.get(), buf, sizeof buf, 2), 8) << "short only at the end";
  EXPECT_EQ(std::string(buf, 8), "2ab56789");
  ASSERT_EQ(lseek(file.get(), 0, SEEK_SET), 0);
  EXPECT_EQ(ReadFull(file.get(), buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "012a");

  UniqueFd read_only = OpenFd(Path("f"), O_RDONLY);
  EXPECT_EQ(WriteAll(read_only.get(), "x"), EBADF);
  EXPECT_EQ(WriteAllAt(read_only.get(), "x", 0), EBADF);
}

}  // namespace
}  // namespace gatehouse
