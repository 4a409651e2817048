// Feeds arbitrary console output to the emulated screen and renders the
// result. Checks that the cursor stays in the text window, that writing the
// bytes in pieces gives the same screen as writing them at once, and that
// rendering never fails.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/pc_screen.h"
#include "platform/renderer.h"

using gatehouse::Frame;
using gatehouse::PcScreen;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int top = 1 + data[0] % PcScreen::kRows;
  const int bottom = top + data[1] % (PcScreen::kRows - top + 1);
  const std::size_t piece = 1 + data[2] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);

  PcScreen whole;
  whole.SetWindow(top, bottom);
  PcScreen pieces = whole;
  const Frame before = Frame::Of(whole);

  whole.Write(bytes);
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    pieces.Write(bytes.substr(at, piece));
    if (pieces.CursorRow() < top || pieces.CursorRow() > bottom || pieces.CursorCol() < 1 ||
        pieces.CursorCol() > PcScreen::kCols) {
      std::abort();
    }
  }
  if (!(whole == pieces) || whole.Bells() != pieces.Bells()) std::abort();

  const Frame after = Frame::Of(whole);
  const std::string diff = gatehouse::RenderDiff(&before, after);
  if ((before == after) != diff.empty()) std::abort();
  gatehouse::RenderDiff(nullptr, after);
  return 0;
}
