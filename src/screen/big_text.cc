#include "screen/big_text.h"

#include <cstdint>

#include "platform/platform.h"
#include "screen/attributes.h"

namespace gatehouse {

namespace {

constexpr std::uint8_t kFullBlock = 219;

}  // namespace

void BigText(const std::string& text, const std::string& fill, int row, int col, int attr) {
  if (text.empty()) return;
  const std::uint8_t ink = fill.empty() ? kFullBlock : static_cast<std::uint8_t>(fill[0]);
  const auto cellAttr = static_cast<std::uint8_t>(attr);
  PcScreen& screen = Plat().console().Screen();
  for (int line = 0; line < 8; ++line) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const std::uint8_t bits = FontPattern(static_cast<std::uint8_t>(text[i]))[line];
      for (int bit = 0; bit < 8; ++bit) {
        if (bits & (0x80 >> bit)) {
          screen.PutCell(row + line, col + static_cast<int>(i) * 8 + bit, ink, cellAttr);
        }
      }
    }
  }
}

void ErrorBanner() {
  PcScreen& screen = Plat().console().Screen();
  screen.ClearWindow();
  screen.Write("\a");
  BigText("ERROR!", "#", 8, 20, PackAttr(31, 4));
  screen.SetCursor(20, 20);
}

}  // namespace gatehouse
