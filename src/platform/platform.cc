#include "platform/platform.h"

#include <cstdlib>

namespace gatehouse {

namespace {
Platform* g_platform = nullptr;
}  // namespace

Platform& Plat() {
  if (g_platform == nullptr) std::abort();  // the door always installs one first
  return *g_platform;
}

void SetPlatform(Platform* platform) { g_platform = platform; }

}  // namespace gatehouse
