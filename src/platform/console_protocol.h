// The sysop's console socket: where running calls serve their consoles and
// what goes over the connection.
//
// Every call listens on a Unix-domain socket of type SOCK_SEQPACKET in the
// run folder ($QLIST_RUNDIR, else /tmp/qlist-<uid>), named after its node:
// "node<N>.sock" (or "node<N>-<pid>.sock" while another live call holds that
// name). The folder is the door's user's alone (0700), the socket 0600, and
// the door checks the credentials of every peer besides.
//
// Each packet is one message: a type byte and its payload.
//   console to door: kAttach (no payload), kQuery (no payload), kKey (one
//     PC key: a byte, or "\0" + scan code), kShellDone (the exit status in
//     decimal).
//   door to console: kFrame (EncodeFrame), kInfo (EncodeCallInfo), kShell
//     (run the sysop's shell now and answer kShellDone when it ends), kBye
//     (the door closes this connection; the payload says why).
#pragma once

#include <sys/un.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/renderer.h"

namespace gatehouse::console_link {

inline constexpr char kAttach = 'A';
inline constexpr char kQuery = 'Q';
inline constexpr char kKey = 'K';
inline constexpr char kShellDone = 'E';
inline constexpr char kFrame = 'F';
inline constexpr char kInfo = 'I';
inline constexpr char kShell = 'S';
inline constexpr char kBye = 'X';

// Large enough for the biggest message (a frame).
inline constexpr std::size_t kMaxMessage = 8192;

// The run folder of the user running this process: $QLIST_RUNDIR when set
// and not empty, else /tmp/qlist-<effective uid>.
std::string RunDir();

// Creates `dir` (mode 0700) when missing. True when it is a real folder (no
// symbolic link) owned by this process's effective user and closed to
// everyone else; `why` then stays untouched, otherwise it says what is
// wrong.
bool PrepareRunDir(const std::string& dir, std::string* why);

// The sockets of running calls that this process may reach, sorted: those
// in its own run folder, and for root without $QLIST_RUNDIR those in every
// /tmp/qlist-<uid> folder too. A run folder this user may not look into is
// named in `refused`.
std::vector<std::string> FindSockets(std::string* refused);

// The address of the socket at `path`; false when the path is too long for
// one.
bool FillAddress(const std::string& path, sockaddr_un* addr);

// True when a peer with these credentials may use the console of a door
// running as `door_uid`: the same user or root.
bool PeerAllowed(unsigned peer_uid, unsigned door_uid);

// Sends one message; false when it could not go out whole (a full socket
// buffer on a non-blocking socket, a closed peer).
bool Send(int fd, char type, std::string_view payload = {});

enum class Received { kMessage, kNothing, kClosed };
// Reads one message if there is one; on a non-blocking socket kNothing when
// none is waiting. A message without a type byte counts as kNothing.
Received Receive(int fd, char* type, std::string* payload);

std::string EncodeFrame(const Frame& frame);
bool DecodeFrame(std::string_view bytes, Frame* frame);

std::string EncodeCallInfo(const CallInfo& info);
bool DecodeCallInfo(std::string_view bytes, CallInfo* info);

}  // namespace gatehouse::console_link
