// The caller transport's read path on a socket, as a board hands the door a
// telnet caller with /FD: the caller's bytes are written into the other end
// of a socketpair in pieces of varying lengths, and after each piece the
// door reads what is waiting, byte by byte. When the caller's end shuts, the
// door reads the rest and then finds the carrier lost. What it read must be
// the data of a plain reading of the telnet protocol (telnet_reading.h), in
// order, whatever the split; nothing may be read twice or lost.
//
// Input: byte 0: how many of the following bytes give the piece lengths, in
// turn (lengths 0 to 255); the rest is the stream.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux_transport.h"
#include "platform/serial.h"
#include "telnet_reading.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "transport_fuzz: %s\n", what);
  std::abort();
}

// Reads what the door has waiting; whatever it sends the caller is dropped.
void ReadWaiting(gatehouse::LinuxTransport& door, int caller, std::string& got) {
  char sink[4096];
  while (::recv(caller, sink, sizeof sink, MSG_DONTWAIT) > 0) {
  }
  while (door.CharWaiting()) {
    const int c = door.ReadChar();
    if (c < 0) Fail("a byte said to be waiting could not be read");
    got.push_back(static_cast<char>(c));
  }
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) Fail("the caller's end took no bytes");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t count = data[0] % 16;
  if (size < 1 + count) return 0;
  const std::uint8_t* lengths = data + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);

  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) Fail("no socketpair");
  const int door_end = ends[0], caller = ends[1];
  std::string got;
  {
    gatehouse::LinuxTransport door(door_end, door_end);
    if (door.Open(gatehouse::SerialOpenParams{.port = 1, .fossil = true}) !=
        gatehouse::kFossilSignature) {
      Fail("the socket was not taken as the caller's line");
    }
    bool all_zero = true;
    for (std::size_t k = 0; k < count; ++k) all_zero = all_zero && lengths[k] == 0;
    for (std::size_t at = 0, k = 0; at < stream.size(); ++k) {
      const std::size_t length = count == 0 || all_zero ? stream.size() : lengths[k % count];
      const std::size_t take = length < stream.size() - at ? length : stream.size() - at;
      WriteAll(caller, stream.substr(at, take));
      at += take;
      ReadWaiting(door, caller, got);
      if (door.CarrierLost()) Fail("the carrier was lost while the caller was there");
    }
    ::shutdown(caller, SHUT_WR);
    for (int round = 0; round < 4 && !door.CarrierLost(); ++round) ReadWaiting(door, caller, got);
    ReadWaiting(door, caller, got);
    if (!door.CarrierLost()) Fail("the carrier held after the caller's end shut");
    if (door.ReadChar() > 0) Fail("a byte was read after the end");
  }
  ::close(door_end);
  ::close(caller);
  if (got != gatehouse::fuzz::PlainTelnetData(stream)) Fail("the bytes read are not the data sent");
  return 0;
}
