// A copy of the local screen's cells.
#pragma once

#include <array>
#include <cstdint>

namespace gatehouse {

// The local text screen: 2000 cells, attribute * 256 + character, row by
// row. Index 0 is cell 1.
using ScreenCopy = std::array<std::uint16_t, 2000>;
void SaveScreen(ScreenCopy& buffer, int page = 0, int noWait = 1);

}  // namespace gatehouse
