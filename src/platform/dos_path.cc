#include "platform/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace gatehouse {

namespace {

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// The entry of `dir` that `name` means: the exact name when it exists, else
// the first case-insensitive match in byte order; nothing when there is none
// or the directory cannot be read.
std::optional<std::string> MatchInDirectory(const std::string& dir, std::string_view name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = readdir(d)) {
    const std::string_view entry(e->d_name);
    if (entry == name) {
      best = std::string(entry);
      break;
    }
    if (SameIgnoringCase(entry, name) && (!best || entry < *best)) best = std::string(entry);
  }
  closedir(d);
  return best;
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string ResolveDosPath(std::string_view dos_path) {
  if (dos_path.empty()) return {};
  std::string path(dos_path);
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const bool has_drive = path.size() >= 2 && path[1] == ':' &&
                         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (has_drive) path.erase(0, 2);
  if (path.empty()) return ".";

  const bool absolute = path[0] == '/';
  std::string result = absolute ? "/" : "";
  // Where the next component is looked up: "" is the current directory.
  std::string dir = absolute ? "/" : "";
  bool searching = true;
  bool first = true;
  for (std::string_view part :
       SplitComponents(absolute ? std::string_view(path).substr(1) : std::string_view(path))) {
    if (!first) result += '/';
    first = false;
    std::string chosen(part);
    if (searching && !part.empty() && part != "." && part != "..") {
      if (auto match = MatchInDirectory(dir, part)) {
        chosen = *match;
      } else {
        searching = false;  // nothing below a missing directory can be matched
      }
    }
    result += chosen;
    dir = result;
  }
  return result;
}

bool OpensForReading(std::string_view dos_path) {
  const int fd = ::open(ResolveDosPath(dos_path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool is_file = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
  ::close(fd);
  return is_file;
}

}  // namespace gatehouse
