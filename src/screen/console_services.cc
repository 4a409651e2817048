// Not built yet: placeholder bodies so the tree links.
#include "screen/console_services.h"

#include "door/errors.h"

namespace gatehouse {

void Delay(int) {}
void DelayOrLocalKey(int) {}
int FileMissing(const std::string&) { return -1; }
int FileCanOpen(const std::string&) { return 0; }
void BigText(const std::string&, const std::string&, int, int, int) {}
const std::array<std::uint8_t, 8>& FontPattern(std::uint8_t) { static std::array<std::uint8_t, 8> z{}; return z; }
void LocalBackspace(int&, int&) {}
void PackAttr(int, int, int&) {}
int PackAttr(int, int) { return 0; }
void UnpackAttr(int&, int&, int) {}
void SaveScreen(ScreenCopy&, int, int) {}
void DosVersion(int&, int&) {}

}  // namespace gatehouse
