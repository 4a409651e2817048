// Not built yet: placeholder bodies so the tree links.
#include "screen/prompts.h"

#include "door/errors.h"

namespace gatehouse {

void PressEnter() {}
void PressEnterOrExit() {}

}  // namespace gatehouse
