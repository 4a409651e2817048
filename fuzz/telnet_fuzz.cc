// Feeds arbitrary caller bytes to the telnet filter, once whole and once in
// pieces of varying lengths (empty pieces included) with one filter that
// keeps its place between them. Checks that the data bytes are those of a
// plain reading of the protocol (telnet_reading.h), whatever the split, that
// the filter never adds a byte, and that a stream without IAC passes
// unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/telnet.h"
#include "telnet_reading.h"

using gatehouse::TelnetFilter;
using gatehouse::fuzz::PlainTelnetData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // data[0]: how many of the following bytes give the piece lengths, in turn.
  const std::size_t count = data[0] % 16;
  if (size < 1 + count) return 0;
  const std::uint8_t* lengths = data + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);

  const std::string whole = TelnetFilter().Filter(stream);
  if (whole != PlainTelnetData(stream)) std::abort();
  if (whole.size() > stream.size()) std::abort();
  if (stream.find('\xff') == std::string_view::npos && whole != stream) std::abort();

  // Lengths 0..31; a cycle of zeros only would never end, so it means 1.
  bool all_zero = true;
  for (std::size_t k = 0; k < count; ++k) all_zero = all_zero && lengths[k] % 32 == 0;

  TelnetFilter filter;
  std::string pieces = "kept";  // Filter appends: what is there stays
  for (std::size_t at = 0, k = 0; at < stream.size(); ++k) {
    const std::size_t length = count == 0 || all_zero ? 1 : lengths[k % count] % 32;
    const std::size_t take = length < stream.size() - at ? length : stream.size() - at;
    filter.Filter(stream.substr(at, take), pieces);
    at += take;
  }
  if (pieces != "kept" + whole) std::abort();
  return 0;
}
