#include "platform/platform.h"

#include <cstdlib>

#include "platform/process.h"

namespace gatehouse {

namespace {
Platform* g_platform = nullptr;
}  // namespace

Platform& Plat() {
  if (g_platform == nullptr) std::abort();  // the door always installs one first
  return *g_platform;
}

void SetPlatform(Platform* platform) { g_platform = platform; }

std::string Platform::ProgramFolder() const {
  const std::string self = OwnExecutablePath();
  const std::size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash);
}

}  // namespace gatehouse
