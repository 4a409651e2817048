// Not built yet: placeholder bodies so the tree links.
#include "platform/renderer.h"

#include "door/errors.h"

namespace gatehouse {

Frame Frame::Of(const PcScreen&) { return {}; }
std::string RenderDiff(const Frame*, const Frame&) { return {}; }
std::string SgrForAttr(std::uint8_t) { return {}; }

}  // namespace gatehouse
