// Reads arbitrary BBSLIST.TXT contents with the list's record reader and
// compares the records it hands out with a plain reading of the file, for the
// key of every record (empty contains-key) and for a key taken from the input.
//
// Input: byte 0 picks the rule (bit 0) and the key's length (bits 1-3); the
// key's bytes follow; the rest is the file, where 0x00 n1 n2 b stands for the
// byte b repeated 1 + n1 + 256 * n2 times (up to one window), so that records
// reach and cross the edges of the reader's window.
//
// The plain reading: blanks, CRs and LFs before a record are skipped; a record
// ends at a comma, CR, LF or the end of the file. The reader holds one window
// of the file at a time, so a run of more than a window's bytes without an end
// (counted from the byte after the last end) is read as pieces of a window's
// size each, the last piece taking the run's end.
//
// The file lives in a scratch directory (in /dev/shm, else /tmp) that the
// target makes on its first input and removes when the process exits
// normally.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_file.h"
#include "base/errors.h"

namespace qlist {
namespace {

// Big enough for a record to cross two window edges.
constexpr std::size_t kMaxFile = 2 * kWindowBytes + 4096;

std::filesystem::path g_scratch;

// Where the scratch directory goes: memory when the machine has /dev/shm, so
// that the fsync of a write costs nothing, else /tmp.
std::string ScratchBase() {
  std::error_code ignored;
  return std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : "/tmp";
}

void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(g_scratch, ignored);
}

const std::string& ListFile() {
  static const std::string path = [] {
    std::string dir = ScratchBase() + "/list_reader_fuzz-XXXXXX";
    if (::mkdtemp(dir.data()) == nullptr) std::abort();
    g_scratch = dir;
    std::atexit(RemoveScratch);
    return dir + "/BBSLIST.TXT";
  }();
  return path;
}

void WriteWhole(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) std::abort();
  for (std::size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) std::abort();
    at += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

// The file the input describes, runs expanded.
std::string Expand(const std::uint8_t* p, const std::uint8_t* end) {
  std::string out;
  while (p < end && out.size() < kMaxFile) {
    if (*p == 0 && end - p >= 4) {
      const std::size_t n = 1 + p[1] + 256 * std::size_t{p[2]};
      out.append(n, static_cast<char>(p[3]));
      p += 4;
    } else {
      out += static_cast<char>(*p++);
    }
  }
  return out;
}

bool IsEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

// One piece of a run: a record unless it is blanks only and no comma ends it.
void Piece(std::string_view piece, bool comma, std::vector<std::string>& out) {
  const std::size_t first = piece.find_first_not_of(' ');
  if (first != std::string_view::npos) {
    out.emplace_back(piece.substr(first));
  } else if (comma) {
    out.emplace_back();
  }
}

std::vector<std::string> PlainRecords(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && !IsEnd(text[end])) ++end;
    std::string_view run = text.substr(start, end - start);
    while (run.size() > kWindowBytes) {
      Piece(run.substr(0, kWindowBytes), false, out);
      run.remove_prefix(kWindowBytes);
    }
    Piece(run, end < text.size() && text[end] == ',', out);
    start = end + 1;
  }
  return out;
}

std::vector<std::string> Scanned(const std::string& path, const ListKey& key) {
  std::vector<std::string> found;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  ScanRecords(
      fd, key, [&found](std::string_view r) { found.emplace_back(r); }, 0);
  ::close(fd);
  return found;
}

void Compare(const std::vector<std::string>& all, const ListKey& key) {
  std::vector<std::string> want;
  for (const std::string& r : all) {
    if (RecordMatches(r, key)) want.push_back(r);
  }
  if (Scanned(ListFile(), key) != want) std::abort();
}

}  // namespace
}  // namespace qlist

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qlist;
  if (size < 1) return 0;
  const MatchRule rule = data[0] & 1 ? MatchRule::kFirstThree : MatchRule::kContains;
  const std::size_t key_size = (data[0] >> 1) & 7;
  if (size < 1 + key_size) return 0;
  const ListKey key{rule, std::string(reinterpret_cast<const char*>(data + 1), key_size)};
  const std::string text = Expand(data + 1 + key_size, data + size);
  WriteWhole(ListFile(), text);

  const std::vector<std::string> all = PlainRecords(text);
  Compare(all, {MatchRule::kContains, ""});
  Compare(all, {MatchRule::kFirstThree, ""});
  Compare(all, key);
  return 0;
}
