#include "support/terminal_model.h"

#include <algorithm>

#include "platform/cp437.h"
#include "support/fake_platform.h"

namespace gatehouse::testing {

TerminalModel::TerminalModel(int rows) : rows_(std::clamp(rows, 1, PcScreen::kRows)) {
  for (int b = 1; b <= 255; ++b) glyph_to_byte_[Cp437ToUtf8(static_cast<std::uint8_t>(b))] = b;
  // Whatever the terminal showed before: anything but the frame.
  cells_.fill(Cell{'?', 0x5A});
}

void TerminalModel::Apply(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && error_.empty()) {
    if (bytes[i] == '\x1b') {
      i = Sequence(bytes, i);
    } else {
      i = Glyph(bytes, i);
    }
  }
}

std::string TerminalModel::Differs(const Frame& f) const {
  if (!error_.empty()) return "terminal error: " + error_;
  const int rows = std::min(rows_, f.rows);
  for (int i = 0; i < rows * kCols; ++i) {
    Cell want = f.cells[i];
    if (want.ch == 0) want.ch = ' ';
    if (cells_[i] != want) {
      return "cell " + std::to_string(i / kCols + 1) + "," + std::to_string(i % kCols + 1) +
             " shows " + std::to_string(cells_[i].ch) + "/" + std::to_string(cells_[i].attr) +
             " wants " + std::to_string(want.ch) + "/" + std::to_string(want.attr);
    }
  }
  if (row_ != f.cursor_row || col_ != f.cursor_col) {
    return "cursor at " + std::to_string(row_) + "," + std::to_string(col_);
  }
  if (visible_ != f.cursor_visible) return "cursor visibility";
  return "";
}

std::string TerminalModel::Row(int row) const {
  std::string text;
  for (int col = 1; col <= kCols; ++col) text += static_cast<char>(At(row, col).ch);
  return text;
}

std::size_t TerminalModel::Sequence(std::string_view b, std::size_t i) {
  if (i + 1 >= b.size() || b[i + 1] != '[') {
    error_ = "bare ESC";
    return b.size();
  }
  std::size_t j = i + 2;
  while (j < b.size() && !(b[j] >= 0x40 && b[j] <= 0x7E)) ++j;
  if (j == b.size()) return j;  // the rest has not arrived yet
  const std::string params(b.substr(i + 2, j - i - 2));
  const char final_byte = b[j];
  const std::string whole = params + final_byte;
  if (whole == "?25h" || whole == "?25l") {
    visible_ = final_byte == 'h';
  } else if (whole == "?7h" || whole == "?7l") {
    auto_wrap_ = final_byte == 'h';
  } else if (whole == "?1049h" || whole == "?1049l") {
    // The alternate screen: what is drawn next draws everything anyway.
  } else if (final_byte == 'J' && params == "2") {
    cells_.fill(Cell{' ', 0xA5});  // the terminal's default colours, not a PC attribute
  } else if (final_byte == 'H') {
    const auto semi = params.find(';');
    row_ = std::stoi(params.substr(0, semi));
    col_ = std::stoi(params.substr(semi + 1));
    if (row_ < 1 || row_ > rows_ || col_ < 1 || col_ > kCols) error_ = "move off the screen";
    at_edge_ = false;
  } else if (final_byte == 'm') {
    Sgr(params);
  } else {
    error_ = "unknown sequence " + Visible(b.substr(i, j - i + 1));
  }
  return j + 1;
}

void TerminalModel::Sgr(const std::string& params) {
  std::size_t pos = 0;
  while (pos <= params.size()) {
    const std::size_t end = std::min(params.find(';', pos), params.size());
    const int p = end == pos ? 0 : std::stoi(params.substr(pos, end - pos));
    static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    if (p == 0) {
      fore_ = back_ = -1;
      blink_ = false;
    } else if (p == 5) {
      blink_ = true;
    } else if (p >= 30 && p <= 37) {
      fore_ = kAnsiToPc[p - 30];
    } else if (p >= 90 && p <= 97) {
      fore_ = kAnsiToPc[p - 90] + 8;
    } else if (p >= 40 && p <= 47) {
      back_ = kAnsiToPc[p - 40];
    } else {
      error_ = "unknown SGR " + std::to_string(p);
    }
    pos = end + 1;
  }
}

std::size_t TerminalModel::Glyph(std::string_view b, std::size_t i) {
  const unsigned char lead = b[i];
  const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  if (i + len > b.size()) return b.size();  // the rest has not arrived yet
  const auto it = glyph_to_byte_.find(b.substr(i, len));
  if (it == glyph_to_byte_.end()) {
    error_ = "not a code page 437 glyph";
    return b.size();
  }
  if (fore_ < 0 || back_ < 0) {
    error_ = "glyph in the terminal's default colours";
    return b.size();
  }
  if (at_edge_) {
    error_ = "glyph written past column 80";
    return b.size();
  }
  cells_[(row_ - 1) * kCols + col_ - 1] =
      Cell{it->second, static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | back_ << 4 | fore_)};
  if (col_ < kCols) {
    ++col_;
  } else {
    at_edge_ = true;
  }
  return i + len;
}

}  // namespace gatehouse::testing
