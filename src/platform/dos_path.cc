// Not built yet: placeholder bodies so the tree links.
#include "platform/dos_path.h"

#include "door/errors.h"

namespace gatehouse {

std::string ResolveDosPath(std::string_view p) { return std::string(p); }

}  // namespace gatehouse
