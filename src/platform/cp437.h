// Code page 437 to UTF-8, with the PC glyphs of bytes 0-31 and 127.
#pragma once

#include <cstdint>
#include <string_view>

namespace gatehouse {

// The UTF-8 text of the glyph that a PC shows for byte `ch`. Byte 0 shows
// as a blank.
std::string_view Cp437ToUtf8(std::uint8_t ch);

}  // namespace gatehouse
