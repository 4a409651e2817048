#include "screen/screen_copy.h"

#include "platform/platform.h"

namespace gatehouse {

// The emulated screen has one page and no retrace to wait for, so `page`
// and `noWait` change nothing.
void SaveScreen(ScreenCopy& buffer, int /*page*/, int /*noWait*/) {
  const auto& cells = Plat().console().Screen().Cells();
  for (std::size_t i = 0; i < buffer.size(); ++i) {
    buffer[i] = static_cast<std::uint16_t>(cells[i].attr * 256 + cells[i].ch);
  }
}

}  // namespace gatehouse
