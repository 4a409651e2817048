#include "screen/dos_version.h"

#include "platform/platform.h"

namespace gatehouse {

void DosVersion(int& major, int& minor) {
  major = Plat().DosMajor();
  minor = Plat().DosMinor();
  if (major == 0) major = 1;
}

}  // namespace gatehouse
