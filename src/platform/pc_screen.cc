#include "platform/pc_screen.h"

#include <algorithm>

namespace gatehouse {

namespace {

constexpr std::uint8_t kBel = 7, kBs = 8, kTab = 9, kLf = 10, kCr = 13, kEsc = 27;

// What a byte is to the ANSI parser.
enum class ByteClass : std::uint8_t {
  kGlyph,         // shown as it is
  kControl,       // CR, LF, BS, TAB, BEL
  kEscape,        // ESC
  kDigit,         // 0-9
  kSeparator,     // ;
  kPrivate,       // : < = > ?
  kIntermediate,  // 0x20-0x2F
  kBracket,       // [
  kFinal,         // 0x40-0x7E except [
};

constexpr std::array<ByteClass, 256> MakeByteClasses() {
  std::array<ByteClass, 256> c{};
  for (int b = 0; b < 256; ++b) {
    if (b == kBel || b == kBs || b == kTab || b == kLf || b == kCr) {
      c[b] = ByteClass::kControl;
    } else if (b == kEsc) {
      c[b] = ByteClass::kEscape;
    } else if (b >= '0' && b <= '9') {
      c[b] = ByteClass::kDigit;
    } else if (b == ';') {
      c[b] = ByteClass::kSeparator;
    } else if (b >= 0x3A && b <= 0x3F) {
      c[b] = ByteClass::kPrivate;
    } else if (b >= 0x20 && b <= 0x2F) {
      c[b] = ByteClass::kIntermediate;
    } else if (b == '[') {
      c[b] = ByteClass::kBracket;
    } else if (b >= 0x40 && b <= 0x7E) {
      c[b] = ByteClass::kFinal;
    } else {
      c[b] = ByteClass::kGlyph;
    }
  }
  return c;
}

constexpr std::array<ByteClass, 256> kByteClass = MakeByteClasses();

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white)
// to PC colour numbers.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int Index(int row, int col) { return (row - 1) * PcScreen::kCols + (col - 1); }

// What the parser does with a byte.
enum class Action : std::uint8_t {
  kPrint,      // glyph at the cursor
  kExecute,    // control byte
  kEscape,     // start (or restart) an escape sequence
  kCsi,        // ESC [ seen
  kEndEscape,  // a two-byte escape sequence: complete, does nothing
  kStay,       // an escape intermediate: wait for the final byte
  kDigit,      // parameter digit
  kSeparator,  // next parameter
  kIgnore,     // private marker or intermediate: the sequence will do nothing
  kDispatch,   // final byte: run the sequence
  kAbort,      // the byte cannot continue the sequence: drop it, reprocess the byte
};

// Transitions by parser state (ground, escape, CSI) and byte class, the
// columns in ByteClass order: glyph, control, ESC, digit, separator, private,
// intermediate, bracket, final.
using enum Action;
constexpr Action kTransitions[3][9] = {
    {kPrint, kExecute, kEscape, kPrint, kPrint, kPrint, kPrint, kPrint, kPrint},
    {kAbort, kAbort, kEscape, kEndEscape, kEndEscape, kEndEscape, kStay, kCsi, kEndEscape},
    {kAbort, kAbort, kEscape, kDigit, kSeparator, kIgnore, kIgnore, kDispatch, kDispatch},
};

}  // namespace

struct PcScreen::CsiCommand {
  std::uint8_t final_byte;
  void (PcScreen::*run)();
};

// Sorted by final byte.
const PcScreen::CsiCommand PcScreen::kCsiCommands[] = {
    {'A', &PcScreen::CursorUp},
    {'B', &PcScreen::CursorDown},
    {'C', &PcScreen::CursorForward},
    {'D', &PcScreen::CursorBack},
    {'H', &PcScreen::CursorPosition},
    {'J', &PcScreen::EraseDisplay},
    {'K', &PcScreen::EraseLine},
    {'f', &PcScreen::CursorPosition},
    {'m', &PcScreen::SelectGraphicRendition},
    {'s', &PcScreen::SaveCursor},
    {'u', &PcScreen::RestoreCursor},
};

PcScreen::PcScreen() { cells_.fill(Cell{' ', 0x07}); }

void PcScreen::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  EnterWindow();
  for (unsigned char b : bytes) Step(b);
}

void PcScreen::Step(std::uint8_t byte) {
  const ByteClass cls = kByteClass[byte];
  switch (kTransitions[static_cast<int>(state_)][static_cast<int>(cls)]) {
    case Action::kPrint: PutGlyph(byte); break;
    case Action::kExecute: Execute(byte); break;
    case Action::kEscape: state_ = ParseState::kEscape; break;
    case Action::kCsi:
      state_ = ParseState::kCsi;
      params_.fill(0);
      param_count_ = 0;
      ignore_sequence_ = false;
      break;
    case Action::kEndEscape: state_ = ParseState::kGround; break;
    case Action::kStay: break;
    case Action::kDigit:
      if (param_count_ == 0) param_count_ = 1;
      if (param_count_ <= kMaxParams) {
        int& p = params_[param_count_ - 1];
        p = std::min(p * 10 + (byte - '0'), kMaxParamValue);
      }
      break;
    case Action::kSeparator:
      if (param_count_ == 0) param_count_ = 1;
      if (param_count_ <= kMaxParams) ++param_count_;
      break;
    case Action::kIgnore: ignore_sequence_ = true; break;
    case Action::kDispatch:
      state_ = ParseState::kGround;
      if (!ignore_sequence_) Dispatch(byte);
      break;
    case Action::kAbort:
      state_ = ParseState::kGround;
      Step(byte);
      break;
  }
}

void PcScreen::Execute(std::uint8_t byte) {
  switch (byte) {
    case kCr: col_ = 1; break;
    case kLf: LineFeed(); break;
    case kBs: col_ = std::max(1, col_ - 1); break;
    case kTab: col_ = std::min(kCols, ((col_ - 1) / 8 + 1) * 8 + 1); break;
    case kBel: ++bells_; break;
  }
}

void PcScreen::Dispatch(std::uint8_t final_byte) {
  const auto* end = std::end(kCsiCommands);
  const auto* it =
      std::lower_bound(std::begin(kCsiCommands), end, final_byte,
                       [](const CsiCommand& c, std::uint8_t f) { return c.final_byte < f; });
  if (it != end && it->final_byte == final_byte) (this->*(it->run))();
}

int PcScreen::Param(int index, int fallback) const {
  if (index >= param_count_ || index >= kMaxParams || params_[index] == 0) return fallback;
  return params_[index];
}

void PcScreen::CursorUp() { row_ = std::max(top_, row_ - Param(0, 1)); }
void PcScreen::CursorDown() { row_ = std::min(bottom_, row_ + Param(0, 1)); }
void PcScreen::CursorForward() { col_ = std::min(kCols, col_ + Param(0, 1)); }
void PcScreen::CursorBack() { col_ = std::max(1, col_ - Param(0, 1)); }

void PcScreen::CursorPosition() {
  row_ = std::clamp(Param(0, 1), top_, bottom_);
  col_ = std::clamp(Param(1, 1), 1, kCols);
}

void PcScreen::EraseDisplay() {
  if (Param(0, 0) == 2) ClearWindow();
}

void PcScreen::EraseLine() {
  switch (Param(0, 0)) {
    case 0: FillRow(row_, col_, kCols); break;
    case 1: FillRow(row_, 1, col_); break;
    case 2: FillRow(row_, 1, kCols); break;
  }
}

void PcScreen::SelectGraphicRendition() {
  const int count = std::max(1, std::min(param_count_, kMaxParams));
  for (int i = 0; i < count; ++i) {
    const int p = params_[i];
    if (p == 0) {
      fore_ = 7;
      back_ = 0;
      bright_ = blink_ = reverse_ = concealed_ = false;
    } else if (p == 1) {
      bright_ = true;
    } else if (p == 5) {
      blink_ = true;
    } else if (p == 7) {
      reverse_ = true;
    } else if (p == 8) {
      concealed_ = true;
    } else if (p >= 30 && p <= 37) {
      fore_ = kAnsiToPc[p - 30];
    } else if (p >= 40 && p <= 47) {
      back_ = kAnsiToPc[p - 40];
    }
  }
  UpdateAttr();
}

void PcScreen::UpdateAttr() {
  std::uint8_t fore = reverse_ ? back_ : fore_;
  const std::uint8_t back = reverse_ ? fore_ : back_;
  if (bright_) fore |= 0x08;
  if (concealed_) fore = back;
  attr_ = static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | (back << 4) | fore);
}

void PcScreen::SetAttr(std::uint8_t attr) {
  fore_ = attr & 0x07;
  bright_ = (attr & 0x08) != 0;
  back_ = (attr >> 4) & 0x07;
  blink_ = (attr & 0x80) != 0;
  reverse_ = concealed_ = false;
  attr_ = attr;
}

void PcScreen::SaveCursor() {
  saved_row_ = row_;
  saved_col_ = col_;
}

void PcScreen::RestoreCursor() {
  row_ = std::clamp(saved_row_, top_, bottom_);
  col_ = saved_col_;
}

void PcScreen::PutGlyph(std::uint8_t ch) {
  cells_[Index(row_, col_)] = Cell{ch, attr_};
  if (col_ < kCols) {
    ++col_;
  } else {
    col_ = 1;
    LineFeed();
  }
}

void PcScreen::LineFeed() {
  if (row_ >= bottom_) {
    ScrollWindowUp();
  } else {
    ++row_;
  }
}

void PcScreen::ScrollWindowUp() {
  auto first = cells_.begin() + Index(top_, 1);
  auto last_row = cells_.begin() + Index(bottom_, 1);
  std::copy(first + kCols, last_row + kCols, first);
  FillRow(bottom_, 1, kCols);
}

void PcScreen::FillRow(int row, int from_col, int to_col) {
  for (int c = from_col; c <= to_col; ++c) cells_[Index(row, c)] = Cell{' ', attr_};
}

void PcScreen::EnterWindow() { row_ = std::clamp(row_, top_, bottom_); }

void PcScreen::PutCell(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[Index(row, col)] = Cell{ch, attr};
}

Cell PcScreen::At(int row, int col) const {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return Cell{};
  return cells_[Index(row, col)];
}

void PcScreen::Teletype(std::uint8_t ch) {
  EnterWindow();
  switch (ch) {
    case kCr:
    case kLf:
    case kBs:
    case kBel: Execute(ch); break;
    default: PutGlyph(ch); break;
  }
}

void PcScreen::SetCursor(int row, int col) {
  row_ = std::clamp(row, 1, kRows);
  col_ = std::clamp(col, 1, kCols);
}

void PcScreen::SetWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, 1, kRows);
  if (top > bottom) return;
  top_ = top;
  bottom_ = bottom;
}

void PcScreen::ClearWindow() {
  for (int r = top_; r <= bottom_; ++r) FillRow(r, 1, kCols);
  row_ = top_;
  col_ = 1;
}

void PcScreen::ClearAll() {
  for (int r = 1; r <= kRows; ++r) FillRow(r, 1, kCols);
  row_ = 1;
  col_ = 1;
}

void PcScreen::NewLine() {
  EnterWindow();
  col_ = 1;
  LineFeed();
}

std::string PcScreen::RowText(int row) const {
  if (row < 1 || row > kRows) return {};
  std::string text(kCols, ' ');
  for (int c = 1; c <= kCols; ++c) text[c - 1] = static_cast<char>(cells_[Index(row, c)].ch);
  return text;
}

bool PcScreen::operator==(const PcScreen& other) const {
  return cells_ == other.cells_ && row_ == other.row_ && col_ == other.col_ &&
         cursor_visible_ == other.cursor_visible_ && top_ == other.top_ &&
         bottom_ == other.bottom_ && attr_ == other.attr_;
}

}  // namespace gatehouse
