// Code page 437 to UTF-8, with the PC glyphs of bytes 0-31 and 127.
#pragma once

#include <cstdint>
#include <string_view>

namespace gatehouse {

// The UTF-8 text of the glyph that a PC shows for byte `ch`: one character,
// one terminal column. Byte 0 shows as a blank (U+0020) and byte 255 as a
// no-break space (U+00A0); every other byte has a glyph of its own.
std::string_view Cp437ToUtf8(std::uint8_t ch);

}  // namespace gatehouse
