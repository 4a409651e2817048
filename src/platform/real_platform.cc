// Not built yet: placeholder bodies so the tree links.
#include "platform/real_platform.h"

#include <cstdlib>

namespace gatehouse {

struct RealPlatform::Impl {};

RealPlatform::RealPlatform(const RealPlatformOptions&) : impl_(std::make_unique<Impl>()) {}
RealPlatform::~RealPlatform() = default;
Clock& RealPlatform::clock() { std::abort(); }
Transport& RealPlatform::transport() { std::abort(); }
LocalConsole& RealPlatform::console() { std::abort(); }
void RealPlatform::WaitForInput(std::int64_t) {}
void RealPlatform::WaitForLocalKey(std::int64_t) {}
void InstallSignalHandlers() {}

}  // namespace gatehouse
