// Feeds arbitrary client bytes to the door's telnet server and the UTF-8
// decoder, once whole and once in pieces of varying lengths. Checks that
// the data is the same whatever the split, that neither adds bytes, and
// that the door's own bytes, encoded for the wire and received back, come
// out as they went in (with CR NUL and CR LF as the one CR of an Enter).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/telnet_server.h"

using gatehouse::TelnetServer;
using gatehouse::Utf8ToCp437;

namespace {

struct Result {
  std::string data, decoded;
};

// Runs `stream` through a server and a decoder in pieces of `lengths`
// (0..31 each, in turn; none: the whole stream at once).
Result Run(std::string_view stream, const std::uint8_t* lengths, std::size_t count) {
  TelnetServer server;
  server.Start();
  Utf8ToCp437 decoder;
  Result r;
  bool all_zero = true;
  for (std::size_t k = 0; k < count; ++k) all_zero = all_zero && lengths[k] % 32 == 0;
  for (std::size_t at = 0, k = 0; at < stream.size(); ++k) {
    std::size_t length = stream.size();
    if (count > 0) length = all_zero ? 1 : lengths[k % count] % 32;
    const std::size_t take = length < stream.size() - at ? length : stream.size() - at;
    std::string data, reply;
    server.Receive(stream.substr(at, take), data, reply);
    decoder.Decode(data, r.decoded);
    r.data += data;
    at += take;
  }
  return r;
}

// What the door's bytes become as the client's data: a byte 0 or LF right
// after a CR goes.
std::string FoldEnter(std::string_view in) {
  std::string out;
  bool after_cr = false;
  for (const char c : in) {
    if (after_cr && (c == '\0' || c == '\n')) {
      after_cr = false;
      continue;
    }
    out.push_back(c);
    after_cr = c == '\r';
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t count = data[0] % 16;
  if (size < 1 + count) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);

  const Result whole = Run(stream, nullptr, 0);
  if (whole.data.size() > stream.size() || whole.decoded.size() > whole.data.size()) std::abort();
  const Result pieces = Run(stream, data + 1, count);
  if (pieces.data != whole.data || pieces.decoded != whole.decoded) std::abort();

  TelnetServer door;
  TelnetServer client;
  std::string back, reply;
  client.Receive(door.Encode(stream), back, reply);
  if (back != FoldEnter(stream)) std::abort();
  return 0;
}
