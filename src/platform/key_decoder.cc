// Not built yet: placeholder bodies so the tree links.
#include "platform/key_decoder.h"

#include "door/errors.h"

namespace gatehouse {

void KeyDecoder::Feed(std::string_view, std::int64_t) {}
std::string KeyDecoder::Next(std::int64_t) { return {}; }
std::int64_t KeyDecoder::Deadline() const { return -1; }
std::uint8_t scan::AltLetter(char) { return 0; }

}  // namespace gatehouse
