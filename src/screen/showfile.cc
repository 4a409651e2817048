// Not built yet: placeholder bodies so the tree links.
#include "screen/showfile.h"

#include "door/errors.h"

namespace gatehouse {

void ShowFile(std::string&, int, int) {}

}  // namespace gatehouse
