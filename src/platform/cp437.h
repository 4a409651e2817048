// Code page 437 to UTF-8 and back, with the PC glyphs of bytes 0-31 and 127.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace gatehouse {

// The UTF-8 text of the glyph that a PC shows for byte `ch`: one character,
// one terminal column. Byte 0 shows as a blank (U+0020) and byte 255 as a
// no-break space (U+00A0); every other byte has a glyph of its own.
std::string_view Cp437ToUtf8(std::uint8_t ch);

// CP437 text for a UTF-8 terminal: bytes below 128 go unchanged (control
// bytes and escape sequences stay what they are), 128..255 as their glyphs.
void Cp437TextToUtf8(std::string_view in, std::string& out);

// The byte whose glyph among 128..255 is the character `code_point`, or -1
// when code page 437 has none.
int Cp437ByteOf(char32_t code_point);

// What a UTF-8 terminal sends, as CP437 bytes. ASCII passes unchanged;
// a character with a glyph among 128..255 becomes that byte; every other
// character, and every byte that is not well-formed UTF-8 (overlong forms,
// surrogates, stray continuation bytes), is dropped. A character split
// between calls is taken whole.
class Utf8ToCp437 {
 public:
  void Decode(std::string_view in, std::string& out);
  std::string Decode(std::string_view in) {
    std::string out;
    Decode(in, out);
    return out;
  }
  // Forgets a half-received character.
  void Reset() { need_ = 0; }

 private:
  void Finish(std::string& out);
  char32_t code_point_ = 0;
  char32_t least_ = 0;  // the smallest code point the sequence may encode
  int need_ = 0;        // continuation bytes still to come
};

}  // namespace gatehouse
