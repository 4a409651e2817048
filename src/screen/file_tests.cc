#include "screen/file_tests.h"

#include <sys/stat.h>

#include "platform/dos_path.h"

namespace gatehouse {

namespace {

constexpr std::size_t kMaxOpenName = 79;

// The part of a name before its terminating NUL, if it carries one.
std::string UpToNul(const std::string& name, std::size_t limit = std::string::npos) {
  std::string out = name.substr(0, name.find('\0'));
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace

int FileMissing(const std::string& name) {
  const std::string dosName = UpToNul(name);
  if (dosName.empty()) return -1;
  struct stat st {};
  return ::stat(ResolveDosPath(dosName).c_str(), &st) == 0 ? 0 : -1;
}

int FileCanOpen(const std::string& name) {
  const std::string dosName = UpToNul(name, kMaxOpenName);
  return !dosName.empty() && OpensForReading(dosName) ? -1 : 0;
}

}  // namespace gatehouse
