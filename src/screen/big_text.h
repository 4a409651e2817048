// Block letters on the local screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace gatehouse {

// Draws `text` (characters 0..127) in 8x8 block letters on the local screen,
// top left at (row, col); set bits get the first character of `fill` (the
// full block when empty) with attribute `attr`, clear bits keep the cell.
void BigText(const std::string& text, const std::string& fill, int row, int col, int attr);
// The local screen's error banner: the window cleared, a bell, and a blinking
// "ERROR!" in block letters from row 8, column 20; the cursor is left at row
// 20, column 20 for the line that says what went wrong.
void ErrorBanner();
// The 8 rows (top first, high bit leftmost) of the pattern of `ch` (0..127).
const std::array<std::uint8_t, 8>& FontPattern(std::uint8_t ch);

}  // namespace gatehouse
