// The local screen's ERROR! banner, as the error trap, start-up and shutdown
// draw it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/pc_screen.h"
#include "screen/big_text.h"

namespace gatehouse::testing {

// Rows 8 to 15, columns 20 to 67, hold "ERROR!" in block letters: a "#" in
// blinking white on red (207) where a letter's pattern has a bit, a blank
// where it has none. A banner moved by one cell, another word or another
// colour fails.
inline void ExpectErrorBanner(const PcScreen& screen) {
  const std::string word = "ERROR!";
  for (int line = 0; line < 8; ++line) {
    std::string want;
    std::string shown;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const std::uint8_t bits = FontPattern(static_cast<std::uint8_t>(word[i]))[line];
      for (int bit = 0; bit < 8; ++bit) {
        want += (bits & (0x80 >> bit)) != 0 ? '#' : ' ';
        const Cell cell = screen.At(8 + line, 20 + static_cast<int>(i) * 8 + bit);
        shown += static_cast<char>(cell.ch);
        if (cell.ch == '#') {
          EXPECT_EQ(cell.attr, 207) << "row " << 8 + line;
        }
      }
    }
    EXPECT_EQ(shown, want) << "row " << 8 + line;
  }
  // Nothing of it to the left of column 20.
  for (int row = 8; row <= 15; ++row) EXPECT_EQ(screen.At(row, 19).ch, ' ') << "row " << row;
}

}  // namespace gatehouse::testing
