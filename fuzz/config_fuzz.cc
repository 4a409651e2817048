// The drop-file path of the configuration: its environment references
// expanded, then resolved as a DOS path without regard to case, each against
// a plain reading.
//
// Expansion: %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID%, in that order,
// each at its first occurrence in the path as it stands after the one
// before, by the variable's value unchanged (nothing when it is not set).
//
// Resolution, in a scratch directory holding folders and files whose names
// differ only in case: "\" is "/", a leading drive letter is dropped; the
// result has the path's components, each equal to the given one but for the
// case of ASCII letters; a component that exists under its own name keeps
// it, else it takes the first entry in byte order that matches without
// regard to case; below a component that matches nothing, the rest stays as
// given. Empty and "." components stay as given; paths that climb out with
// ".." or start at the root are not resolved here.
//
// Input: byte 0, bits 0-3: which of the four variables are set; then the
// path and the four values, separated by 0xFF bytes.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/startup.h"
#include "fuzz_platform.h"
#include "platform/dos_path.h"

namespace gatehouse {
namespace {

constexpr std::array<const char*, 4> kNames = {"PCBDRIVE", "PCBDIR", "PCBNODE", "WCNODEID"};

[[noreturn]] void Fail(const char* what, const std::string& path = "") {
  std::fprintf(stderr, "config_fuzz: %s: \"%s\"\n", what, path.c_str());
  std::abort();
}

std::string PlainExpansion(std::string path, const std::array<std::optional<std::string>, 4>& v) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const std::string ref = std::string("%") + kNames[i] + "%";
    const std::size_t at = path.find(ref);
    if (at == std::string::npos) continue;
    path = path.substr(0, at) + v[i].value_or("") + path.substr(at + ref.size());
  }
  return path;
}

char Fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool SameButCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Fold(x) == Fold(y); });
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      parts.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The entries of the folder `dir` ("" for the current one); nothing when it
// is not a readable folder.
std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  return names;
}

void CheckResolution(const std::string& given) {
  std::string path = given;
  std::replace(path.begin(), path.end(), '\\', '/');
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    path.erase(0, 2);
  }
  const std::vector<std::string> parts = Split(path);
  if (path.empty() || path[0] == '/') return;
  if (std::find(parts.begin(), parts.end(), "..") != parts.end()) return;

  const std::string resolved = ResolveDosPath(given);
  const std::vector<std::string> got = Split(resolved);
  if (got.size() != parts.size()) Fail("another number of components", given);
  std::string dir;
  bool searching = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string want = part;
    if (searching && !part.empty() && part != ".") {
      std::optional<std::string> best;
      for (const std::string& entry : Entries(dir)) {
        if (entry == part) {
          best = entry;
          break;
        }
        if (SameButCase(entry, part) && (!best || entry < *best)) best = entry;
      }
      if (best) {
        want = *best;
      } else {
        searching = false;
      }
    }
    if (got[i] != want) Fail("a component resolved otherwise", given);
    if (!SameButCase(got[i], part)) Fail("a component changed beyond its case", given);
    dir += (i == 0 ? "" : "/") + got[i];
  }
}

// Folders and files whose names differ only in case, made once.
void MakeTree() {
  for (const char* d : {"Node1", "NODE1", "node2", "Node1/Sub", "NODE1/sub"}) ::mkdir(d, 0755);
  for (const char* f : {"Node1/DOOR.SYS", "Node1/door.sys", "NODE1/Door.Sys", "node2/PCBOARD.SYS",
                        "Node1/Sub/USERS", "QLIST.CFG", "qlist.cfg"}) {
    fuzz::WriteWhole(f, "x");
  }
}

}  // namespace
}  // namespace gatehouse

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gatehouse;
  if (size == 0) return 0;
  static const bool entered = [] {
    if (::chdir(fuzz::ScratchDir("config_fuzz").c_str()) != 0) std::abort();
    MakeTree();
    return true;
  }();
  (void)entered;

  // The path and the values; NUL cannot stand in a path or a variable.
  std::array<std::string, 5> fields;
  std::size_t field = 0;
  for (std::size_t i = 1; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (data[i] == 0xFF && field + 1 < fields.size()) {
      ++field;
    } else {
      fields[field] += c == '\0' ? 'x' : c;
    }
  }
  std::array<std::optional<std::string>, 4> values;
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if ((data[0] >> i & 1) != 0) {
      values[i] = fields[i + 1];
      ::setenv(kNames[i], values[i]->c_str(), 1);
    } else {
      ::unsetenv(kNames[i]);
    }
  }
  const std::string expanded = ExpandDropPathVariables(fields[0]);
  if (expanded != PlainExpansion(fields[0], values)) Fail("expanded otherwise", fields[0]);
  CheckResolution(expanded);
  return 0;
}
