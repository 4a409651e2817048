// QSORT FILE: sorts the lines of a list file in place, in byte order.
//
// Every line is kept with its own line end (CR LF or LF); a last line without
// an end is sorted like the others and written with CR LF. Equal lines keep
// their order. The sort holds the lock that the door's appends take, and
// writes the sorted text to a temporary file that it renames over FILE, so a
// reader sees either the whole old list or the whole new one and an append
// made meanwhile is never lost. A list sorted but for lines appended at its
// end is merged in one pass with memory that does not grow with the list.
// FILE is found without regard to case.
//
// Exit status 0 when the file is sorted; otherwise 1 (2 for a wrong command
// line), a message on standard error, and FILE unchanged. A file this user
// may not write is refused, sorted or not, although the folder would let it
// be replaced. When another program holds the lock for 30 seconds the sort
// gives up the same way. A write that cannot complete (a full disk, a
// file-size limit) leaves FILE as it was and no temporary file; the
// temporary files of a sort that was killed are removed under the lock.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/atomic_write.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/file_lock.h"
#include "qsort/list_sort.h"

namespace {

int Fail(const std::string& file, const char* what, int error) {
  std::fprintf(stderr, "QSORT: %s: %s: %s\n", file.c_str(), what, std::strerror(error));
  return 1;
}

// 0 when this user may write the file at `path`, else errno. Opening for
// writing (no truncation, no wait on a FIFO) changes nothing in it.
int CheckWritable(const std::string& path) {
  const gatehouse::UniqueFd fd = gatehouse::OpenFd(path, O_WRONLY | O_NONBLOCK);
  return fd.valid() ? 0 : errno;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '\0') {
    std::fprintf(stderr, "usage: QSORT FILE\n");
    return 2;
  }
  // A write beyond the file-size limit fails with EFBIG and is undone,
  // instead of killing the sort with its temporary file half written.
  signal(SIGXFSZ, SIG_IGN);
  const std::string file = argv[1];
  const std::string path = gatehouse::ResolveDosPath(file);
  // A file that is missing or may not be written gets no lock file made
  // beside it.
  if (::access(path.c_str(), F_OK) != 0) return Fail(file, "cannot read", errno);
  if (const int error = CheckWritable(path); error != 0) return Fail(file, "cannot write", error);
  const gatehouse::FileLock lock(path);
  if (lock.busy()) {
    std::fprintf(stderr, "QSORT: %s: the list is locked by another program; not sorted\n",
                 file.c_str());
    return 1;
  }
  if (!lock.held()) return Fail(file, "cannot lock", lock.error());
  gatehouse::RemoveStaleTemporaries(path);

  if (const int error = listsort::SortListFile(path); error != 0) {
    return Fail(file, "cannot sort", error);
  }
  return 0;
}
