// Feeds arbitrary terminal input to the key decoder (the sysop's or, when
// the first byte is odd, the caller's) in pieces at varying times. Checks
// that every key is one non-zero byte or a zero byte and a scan code, and
// that nothing stays held once the escape timeout has passed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"

using gatehouse::KeyDecoder;

namespace {

void CheckKey(const std::string& key) {
  const bool plain = key.size() == 1 && key[0] != '\0';
  const bool extended = key.size() == 2 && key[0] == '\0' && key[1] != '\0';
  if (!plain && !extended) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  KeyDecoder decoder((data[0] & 1) != 0 ? KeyDecoder::Source::kCaller : KeyDecoder::Source::kSysop);
  std::int64_t now = 0;
  std::size_t at = 1;
  // Each piece: a control byte (length and delay), then that many bytes.
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = control & 0x0F;
    now += (control >> 4) * 20;
    const std::size_t take = length < size - at ? length : size - at;
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), take), now);
    at += take;
    for (std::string key = decoder.Next(now); !key.empty(); key = decoder.Next(now)) {
      CheckKey(key);
    }
    if (decoder.Deadline() != -1 && decoder.Deadline() <= now) std::abort();
  }
  now += decoder.EscapeTimeoutMs();
  for (std::string key = decoder.Next(now); !key.empty(); key = decoder.Next(now)) CheckKey(key);
  if (decoder.Deadline() != -1) std::abort();
  return 0;
}
