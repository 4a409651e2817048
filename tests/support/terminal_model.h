// A small terminal, enough to read back what the renderer writes: CUP, SGR
// (0, 5, 30-37, 90-97, 40-47), ?25h/l, ?7h/l, ?1049h/l, 2J and UTF-8 glyphs.
// Anything else, a glyph in the terminal's default colours, or a glyph
// written past the last column (which would wrap or scroll) is recorded as
// an error. A sequence or glyph cut off at the end of what was applied is
// taken as not arrived yet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/renderer.h"

namespace gatehouse::testing {

class TerminalModel {
 public:
  // A terminal of `rows` rows (at most 25) and 80 columns.
  explicit TerminalModel(int rows = PcScreen::kRows);

  void Apply(std::string_view bytes);

  // Empty when the terminal shows `f` exactly (a zero byte shows as a blank)
  // in its first f.rows rows, the cursor where `f` has it.
  std::string Differs(const Frame& f) const;
  // The characters of a row, as code page 437 bytes.
  std::string Row(int row) const;
  Cell At(int row, int col) const { return cells_[(row - 1) * kCols + col - 1]; }

  bool auto_wrap() const { return auto_wrap_; }
  const std::string& error() const { return error_; }

 private:
  static constexpr int kCols = PcScreen::kCols;
  std::size_t Sequence(std::string_view b, std::size_t i);
  void Sgr(const std::string& params);
  std::size_t Glyph(std::string_view b, std::size_t i);

  int rows_;
  std::unordered_map<std::string_view, std::uint8_t> glyph_to_byte_;
  std::array<Cell, PcScreen::kRows * PcScreen::kCols> cells_;
  int row_ = 1, col_ = 1;
  bool visible_ = true, auto_wrap_ = true, at_edge_ = false;
  int fore_ = -1, back_ = -1;
  bool blink_ = false;
  std::string error_;
};

}  // namespace gatehouse::testing
