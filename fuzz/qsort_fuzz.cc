// QSORT on arbitrary list bytes, as the door runs it ("QSORT BBSLIST.TXT" in
// the list's folder), against a plain sort: the file is cut into lines after
// each LF; a line's text is what comes before its LF, less a CR just before
// it; the lines are put in the byte order of their texts, equal texts keeping
// their order; each keeps its own line end, and a last line without one gets
// CR LF. QSORT must end with 0, leave that text in the file, and leave no
// temporary file beside it.
//
// Input: byte 0, bit 0: a temporary file that a sort killed midway left
// beside the list (the sort must clear it away); the rest is the list.
//
// The program's own main is linked in under the name QsortMain. The list
// lives in a scratch directory (in /dev/shm, else /tmp), the target's
// current directory.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_platform.h"

int QsortMain(int argc, char** argv);

namespace {

using gatehouse::fuzz::ReadWhole;
using gatehouse::fuzz::WriteWhole;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "qsort_fuzz: %s\n", what);
  std::abort();
}

std::string PlainSort(std::string_view data) {
  struct Line {
    std::string_view text, end;
  };
  std::vector<Line> lines;
  while (!data.empty()) {
    const std::size_t lf = data.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back({data, "\r\n"});
      break;
    }
    const std::size_t text = lf > 0 && data[lf - 1] == '\r' ? lf - 1 : lf;
    lines.push_back({data.substr(0, text), data.substr(text, lf + 1 - text)});
    data.remove_prefix(lf + 1);
  }
  std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return std::lexicographical_compare(
        a.text.begin(), a.text.end(), b.text.begin(), b.text.end(), [](char x, char y) {
          return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
  });
  std::string out;
  for (const Line& line : lines) {
    out += line.text;
    out += line.end;
  }
  return out;
}

// The names in the current directory other than the list and its lock.
std::vector<std::string> Others() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  if (dir == nullptr) Fail("cannot read the scratch directory");
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && name != "BBSLIST.TXT" && name != "BBSLIST.TXT.LCK") {
      names.push_back(name);
    }
  }
  closedir(dir);
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const bool entered = [] {
    if (::chdir(gatehouse::fuzz::ScratchDir("qsort_fuzz").c_str()) != 0) std::abort();
    return true;
  }();
  (void)entered;
  const std::string list(reinterpret_cast<const char*>(data) + 1, size - 1);
  WriteWhole("BBSLIST.TXT", list);
  if ((data[0] & 1) != 0) WriteWhole("BBSLIST.TXT.gatehouse-Ki11ed", "half a sorted list");

  char program[] = "QSORT";
  char file[] = "BBSLIST.TXT";
  char* argv[] = {program, file, nullptr};
  if (QsortMain(2, argv) != 0) Fail("QSORT failed");
  if (ReadWhole("BBSLIST.TXT") != PlainSort(list)) Fail("QSORT's order is not the plain sort's");
  if (!Others().empty()) Fail("a file was left beside the list");
  return 0;
}
