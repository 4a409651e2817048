#include "platform/console_protocol.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gatehouse::console_link {

namespace {

constexpr std::string_view kTmpPrefix = "qlist-";

// A frame: cursor row, cursor column, flags (1 cursor shown, 2 the bars'
// second row for short terminals), then each cell's character and
// attribute.
constexpr std::size_t kFrameHeader = 3;

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// False when `dir` is there but closed to this user.
bool AddSockets(const std::string& dir, std::vector<std::string>* found) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return errno != EACCES && errno != EPERM;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name.rfind("node", 0) != 0 || !EndsWith(name, ".sock")) continue;
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) found->push_back(path);
  }
  closedir(d);
  return true;
}

// Fields are kept free of the separator and of control characters.
std::string Clean(std::string_view text) {
  std::string out;
  for (char c : text) out += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  return out;
}

}  // namespace

std::string RunDir() {
  const char* dir = std::getenv("QLIST_RUNDIR");
  if (dir != nullptr && dir[0] != '\0') return dir;
  return "/tmp/" + std::string(kTmpPrefix) + std::to_string(geteuid());
}

bool PrepareRunDir(const std::string& dir, std::string* why) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = "cannot create " + dir + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (lstat(dir.c_str(), &st) != 0) {
    *why = "cannot look at " + dir + ": " + std::strerror(errno);
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *why = dir + " is not a folder";
    return false;
  }
  if (st.st_uid != geteuid()) {
    *why = dir + " belongs to another user";
    return false;
  }
  if ((st.st_mode & 077) != 0) {
    *why = dir + " is open to other users (it must be mode 0700)";
    return false;
  }
  return true;
}

std::vector<std::string> FindSockets(std::string* refused) {
  std::vector<std::string> found;
  const std::string own = RunDir();
  if (!AddSockets(own, &found)) *refused = own;
  // A run folder named in the environment holds the calls looked for;
  // without one, root looks into every user's.
  const char* named = std::getenv("QLIST_RUNDIR");
  if (geteuid() == 0 && (named == nullptr || named[0] == '\0')) {
    if (DIR* d = opendir("/tmp")) {
      while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        const std::string path = "/tmp/" + name;
        if (name.rfind(kTmpPrefix, 0) != 0 || path == own) continue;
        struct stat st {};
        if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) AddSockets(path, &found);
      }
      closedir(d);
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool FillAddress(const std::string& path, sockaddr_un* addr) {
  *addr = sockaddr_un{};
  addr->sun_family = AF_UNIX;
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool PeerAllowed(unsigned peer_uid, unsigned door_uid) {
  return peer_uid == door_uid || peer_uid == 0;
}

bool Send(int fd, char type, std::string_view payload) {
  std::string message(1, type);
  message += payload;
  for (;;) {
    const ssize_t n = send(fd, message.data(), message.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) return static_cast<std::size_t>(n) == message.size();
    if (errno != EINTR) return false;
  }
}

Received Receive(int fd, char* type, std::string* payload) {
  char buf[kMaxMessage];
  for (;;) {
    const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      *type = buf[0];
      payload->assign(buf + 1, static_cast<std::size_t>(n - 1));
      return Received::kMessage;
    }
    if (n == 0) return Received::kClosed;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Received::kNothing;
    return Received::kClosed;
  }
}

std::string EncodeFrame(const Frame& frame) {
  std::string out;
  out.reserve(kFrameHeader + frame.cells.size() * 2);
  out += static_cast<char>(frame.cursor_row);
  out += static_cast<char>(frame.cursor_col);
  out += static_cast<char>((frame.cursor_visible ? 1 : 0) | (frame.bars_second_row ? 2 : 0));
  for (const Cell& cell : frame.cells) {
    out += static_cast<char>(cell.ch);
    out += static_cast<char>(cell.attr);
  }
  return out;
}

bool DecodeFrame(std::string_view bytes, Frame* frame) {
  if (bytes.size() != kFrameHeader + frame->cells.size() * 2) return false;
  Frame f;
  f.cursor_row =
      std::clamp(static_cast<int>(static_cast<unsigned char>(bytes[0])), 1, PcScreen::kRows);
  f.cursor_col =
      std::clamp(static_cast<int>(static_cast<unsigned char>(bytes[1])), 1, PcScreen::kCols);
  f.cursor_visible = (bytes[2] & 1) != 0;
  f.bars_second_row = (bytes[2] & 2) != 0;
  for (std::size_t i = 0; i < f.cells.size(); ++i) {
    f.cells[i].ch = static_cast<std::uint8_t>(bytes[kFrameHeader + 2 * i]);
    f.cells[i].attr = static_cast<std::uint8_t>(bytes[kFrameHeader + 1 + 2 * i]);
  }
  *frame = f;
  return true;
}

std::string EncodeCallInfo(const CallInfo& info) {
  return std::to_string(info.node) + "\t" + std::to_string(info.time_left) + "\t" +
         Clean(info.caller) + "\t" + Clean(info.activity);
}

bool DecodeCallInfo(std::string_view bytes, CallInfo* info) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = bytes.find('\t', start);
    fields.emplace_back(bytes.substr(start, tab == std::string_view::npos ? tab : tab - start));
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 4) return false;
  char* end = nullptr;
  CallInfo out;
  out.node = static_cast<int>(std::strtol(fields[0].c_str(), &end, 10));
  if (fields[0].empty() || *end != '\0') return false;
  out.time_left = static_cast<int>(std::strtol(fields[1].c_str(), &end, 10));
  if (fields[1].empty() || *end != '\0') return false;
  out.caller = Clean(fields[2]);
  out.activity = Clean(fields[3]);
  *info = out;
  return true;
}

}  // namespace gatehouse::console_link
