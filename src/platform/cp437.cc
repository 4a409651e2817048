// Not built yet: placeholder bodies so the tree links.
#include "platform/cp437.h"

#include "door/errors.h"

namespace gatehouse {

std::string_view Cp437ToUtf8(std::uint8_t) { return " "; }

}  // namespace gatehouse
