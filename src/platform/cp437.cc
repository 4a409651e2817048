#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace gatehouse {

namespace {

// The glyphs a PC shows for each byte, 16 to a line.
// clang-format off
constexpr std::array<std::string_view, 256> kGlyphs = {
    " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00a0",
};
// clang-format on

// The code point of a glyph of the table (one UTF-8 character).
constexpr char32_t CodePointOf(std::string_view glyph) {
  const auto b = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(glyph[i]));
  };
  if (glyph.size() == 1) return b(0);
  if (glyph.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
}

// The glyphs of 128..255 by code point, for the way back.
using ReverseEntry = std::pair<char32_t, std::uint8_t>;
constexpr std::array<ReverseEntry, 128> MakeReverse() {
  std::array<ReverseEntry, 128> table{};
  for (int i = 0; i < 128; ++i) {
    table[i] = {CodePointOf(kGlyphs[128 + i]), static_cast<std::uint8_t>(128 + i)};
  }
  std::sort(table.begin(), table.end());
  return table;
}
constexpr std::array<ReverseEntry, 128> kReverse = MakeReverse();

}  // namespace

std::string_view Cp437ToUtf8(std::uint8_t ch) { return kGlyphs[ch]; }

void Cp437TextToUtf8(std::string_view in, std::string& out) {
  for (const char c : in) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 128) {
      out.push_back(c);
    } else {
      out.append(kGlyphs[b]);
    }
  }
}

int Cp437ByteOf(char32_t code_point) {
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ReverseEntry{code_point, 0});
  if (it == kReverse.end() || it->first != code_point) return -1;
  return it->second;
}

void Utf8ToCp437::Finish(std::string& out) {
  if (code_point_ < least_ || (code_point_ >= 0xD800 && code_point_ <= 0xDFFF)) return;
  const int b = Cp437ByteOf(code_point_);
  if (b >= 0) out.push_back(static_cast<char>(b));
}

void Utf8ToCp437::Decode(std::string_view in, std::string& out) {
  for (const char c : in) {
    const auto b = static_cast<std::uint8_t>(c);
    if (need_ > 0) {
      if ((b & 0xC0) == 0x80) {
        code_point_ = code_point_ << 6 | (b & 0x3F);
        if (--need_ == 0) Finish(out);
        continue;
      }
      need_ = 0;  // cut short: the byte starts afresh
    }
    if (b < 0x80) {
      out.push_back(c);
    } else if (b >= 0xC2 && b <= 0xDF) {
      code_point_ = b & 0x1F, least_ = 0x80, need_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      code_point_ = b & 0x0F, least_ = 0x800, need_ = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      code_point_ = b & 0x07, least_ = 0x10000, need_ = 3;
    }
    // Anything else (a stray continuation byte, C0, C1, F5..FF) is dropped.
  }
}

}  // namespace gatehouse
