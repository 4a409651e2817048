#include "platform/console_server.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/console_protocol.h"
#include "support/scratch_dir.h"

namespace gatehouse {
namespace {

namespace link = console_link;

constexpr unsigned kOtherUid = 65534;  // nobody

int Connect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// What the door sent next, within a few seconds; type 0 when nothing came
// and '-' when the door closed the connection.
struct Message {
  char type = 0;
  std::string payload;
};
Message Next(int fd, int timeout_ms = 5000) {
  Message m;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return m;
  if (link::Receive(fd, &m.type, &m.payload) == link::Received::kClosed) m.type = '-';
  return m;
}

// Lets the server do the work a connection brought it, as the door's wait
// would, until `done` holds or a few seconds pass.
template <typename Done>
bool ServeUntil(ConsoleServer& server, Done done) {
  // A deadline rather than a count of rounds: a server with work waiting
  // goes round at once, faster than a loaded machine runs the other side.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && !done()) {
    pollfd p{server.WaitFd(), POLLIN, 0};
    poll(&p, 1, 10);
    server.Service();
  }
  return done();
}

Frame ScreenWith(char ch) {
  PcScreen s;
  s.PutCell(1, 1, static_cast<std::uint8_t>(ch), 0x1E);
  s.SetCursor(3, 4);
  return Frame::Of(s);
}

class ConsoleServerTest : public ::testing::Test, protected testing::ScratchDir {
 protected:
  ConsoleServerTest() : ScratchDir("console-server") {}

  std::unique_ptr<ConsoleServer> Serve(int node) {
    std::string why;
    auto server = ConsoleServer::Open(run_dir_, node, &why);
    EXPECT_NE(server, nullptr) << why;
    if (server) server->SetInfo({node, "Pat Caller", 42, "at the menu"});
    return server;
  }
  // Attaches a console and returns its connection, after the first frame.
  int Attach(ConsoleServer& server) {
    const int fd = Connect(server.path());
    EXPECT_GE(fd, 0);
    EXPECT_TRUE(link::Send(fd, link::kAttach));
    EXPECT_TRUE(ServeUntil(server, [&] { return server.Attached(); }));
    return fd;
  }

  std::string run_dir_ = dir_.string() + "/run";
};

TEST_F(ConsoleServerTest, ServesInAFolderAndASocketClosedToOthers) {
  auto server = Serve(7);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(server->path(), run_dir_ + "/node7.sock");
  struct stat st {};
  ASSERT_EQ(stat(run_dir_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(lstat(server->path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  const int fd = Connect(server->path());
  ASSERT_TRUE(link::Send(fd, link::kQuery));
  ASSERT_TRUE(ServeUntil(*server, [&] {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }));
  const Message info = Next(fd);
  EXPECT_EQ(info.type, link::kInfo);
  CallInfo got;
  ASSERT_TRUE(link::DecodeCallInfo(info.payload, &got));
  EXPECT_EQ(got, (CallInfo{7, "Pat Caller", 42, "at the menu"}));
  EXPECT_EQ(Next(fd).type, '-') << "a query is answered and closed";
  close(fd);

  const std::string path = server->path();
  server.reset();
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "the socket goes with the call";
}

TEST_F(ConsoleServerTest, RefusesAFolderOthersCanEnterOrThatIsNotAFolder) {
  ASSERT_EQ(mkdir(run_dir_.c_str(), 0755), 0);
  ASSERT_EQ(chmod(run_dir_.c_str(), 0755), 0);
  std::string why;
  EXPECT_EQ(ConsoleServer::Open(run_dir_, 1, &why), nullptr);
  EXPECT_NE(why.find("open to other users"), std::string::npos) << why;

  const std::string link_dir = dir_.string() + "/elsewhere";
  ASSERT_EQ(mkdir(link_dir.c_str(), 0700), 0);
  const std::string linked = dir_.string() + "/linked";
  ASSERT_EQ(symlink(link_dir.c_str(), linked.c_str()), 0);
  why.clear();
  EXPECT_EQ(ConsoleServer::Open(linked, 1, &why), nullptr);
  EXPECT_NE(why.find("not a folder"), std::string::npos) << why;

  const std::string foreign = dir_.string() + "/foreign";
  ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
  ASSERT_EQ(chown(foreign.c_str(), kOtherUid, kOtherUid), 0);
  why.clear();
  EXPECT_EQ(ConsoleServer::Open(foreign, 1, &why), nullptr);
  EXPECT_NE(why.find("another user"), std::string::npos) << why;
}

TEST_F(ConsoleServerTest, ASocketLeftByADeadCallIsTakenOverALiveOneIsNot) {
  // A call that died left its socket: bound, nobody listening.
  ASSERT_EQ(mkdir(run_dir_.c_str(), 0700), 0);
  const std::string stale = run_dir_ + "/node3.sock";
  {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, stale.c_str(), sizeof addr.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
  }
  auto first = Serve(3);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->path(), stale);

  // A second live call on the same node keeps the first one's socket whole.
  auto second = Serve(3);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->path(), run_dir_ + "/node3-" + std::to_string(getpid()) + ".sock");
  const int fd = Connect(first->path());
  EXPECT_GE(fd, 0) << "the first call still answers";
  close(fd);
}

// A door that cannot make a socket to look (out of descriptors) cannot tell
// a live call from a dead one: it leaves the socket there as it is.
TEST_F(ConsoleServerTest, ADoorOutOfDescriptorsLeavesALiveCallsSocketAlone) {
  auto live = Serve(4);
  ASSERT_NE(live, nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No descriptor above those open now can be had.
    const int lowest_free = dup(0);
    close(lowest_free);
    const rlimit rl{static_cast<rlim_t>(lowest_free), static_cast<rlim_t>(lowest_free)};
    if (lowest_free < 0 || setrlimit(RLIMIT_NOFILE, &rl) != 0) _exit(2);
    std::string why;
    _exit(ConsoleServer::Open(run_dir_, 4, &why) == nullptr ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st {};
  EXPECT_EQ(lstat(live->path().c_str(), &st), 0) << "the live call's socket was removed";
  const int fd = Connect(live->path());
  EXPECT_GE(fd, 0) << "the live call still answers";
  if (fd >= 0) close(fd);
}

TEST_F(ConsoleServerTest, AnAttachedConsoleGetsTheScreenAndSendsKeys) {
  auto server = Serve(1);
  ASSERT_NE(server, nullptr);
  server->Present(ScreenWith('A'));
  const int fd = Attach(*server);

  Message m = Next(fd);
  ASSERT_EQ(m.type, link::kFrame) << "the screen at once, without a change";
  Frame frame;
  ASSERT_TRUE(link::DecodeFrame(m.payload, &frame));
  EXPECT_EQ(frame, ScreenWith('A'));

  server->Present(ScreenWith('A'));
  EXPECT_EQ(Next(fd, 200).type, 0) << "an unchanged screen is not sent again";
  server->Present(ScreenWith('B'));
  m = Next(fd);
  ASSERT_EQ(m.type, link::kFrame);
  ASSERT_TRUE(link::DecodeFrame(m.payload, &frame));
  EXPECT_EQ(frame, ScreenWith('B'));

  // Keys in order: a byte, an extended key (F10), Escape.
  for (const std::string& key : {std::string("x"), std::string("\0D", 2), std::string("\x1b")}) {
    ASSERT_TRUE(link::Send(fd, link::kKey, key));
  }
  std::vector<std::string> keys;
  ASSERT_TRUE(ServeUntil(*server, [&] {
    for (std::string k = server->ReadKey(); !k.empty(); k = server->ReadKey()) keys.push_back(k);
    return keys.size() >= 3;
  }));
  EXPECT_EQ(keys, (std::vector<std::string>{"x", std::string("\0D", 2), "\x1b"}));

  // A console typing far ahead of a busy door fills its buffer and no more.
  for (int sent = 0; sent < 300;) {
    if (link::Send(fd, link::kKey, "k")) {
      ++sent;
    } else {
      server->Service();  // the socket's queue is full: the door reads some
    }
  }
  int quiet = 0;
  ServeUntil(*server, [&] { return ++quiet > 20; });
  std::size_t held = 0;
  while (!server->ReadKey().empty()) ++held;
  EXPECT_EQ(held, 256u);

  // The console goes away: an Escape follows, so that a chat ends.
  close(fd);
  ASSERT_TRUE(ServeUntil(*server, [&] { return !server->Attached(); }));
  EXPECT_EQ(server->ReadKey(), "\x1b");
  EXPECT_EQ(server->ReadKey(), "");
}

TEST_F(ConsoleServerTest, ANewConsoleTakesOverFromTheOldOne) {
  auto server = Serve(1);
  ASSERT_NE(server, nullptr);
  server->Present(ScreenWith('A'));
  const int old_fd = Attach(*server);
  EXPECT_EQ(Next(old_fd).type, link::kFrame);
  const int new_fd = Connect(server->path());
  ASSERT_TRUE(link::Send(new_fd, link::kAttach));
  ASSERT_TRUE(ServeUntil(*server, [&] {
    pollfd p{new_fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }));
  EXPECT_EQ(Next(new_fd).type, link::kFrame);
  const Message bye = Next(old_fd);
  EXPECT_EQ(bye.type, link::kBye);
  EXPECT_EQ(bye.payload, "another console attached to this call");
  EXPECT_EQ(server->ReadKey(), "") << "a chat goes on with the new console";
  close(old_fd);
  close(new_fd);
}

TEST_F(ConsoleServerTest, TheShellRunsAtTheConsoleWhileTheDoorWaits) {
  auto server = Serve(1);
  ASSERT_NE(server, nullptr);
  const int fd = Attach(*server);
  std::thread console([fd] {
    Message m;
    do {
      m = Next(fd, 10000);
    } while (m.type == link::kFrame);
    if (m.type == link::kShell) link::Send(fd, link::kShellDone, "7");
  });
  EXPECT_EQ(server->RunShell(), 7);
  console.join();

  // A console that goes away in the shell ends the wait.
  std::thread leaving([fd] {
    Message m;
    do {
      m = Next(fd, 10000);
    } while (m.type == link::kFrame);
    close(fd);
  });
  EXPECT_EQ(server->RunShell(), -1);
  leaving.join();
  EXPECT_FALSE(server->Attached());
}

// Connects as another user that can still reach the socket (the file
// permissions bypassed, as a misconfigured shared run folder would let it):
// the door itself refuses it by its credentials.
TEST_F(ConsoleServerTest, AnotherUsersConsoleIsRefusedByItsCredentials) {
  ASSERT_EQ(geteuid(), 0u) << "the test switches users";
  auto server = Serve(1);
  ASSERT_NE(server, nullptr);
  const std::string path = server->path();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Keep the right to pass file permissions, drop everything that makes
    // this process root.
    prctl(PR_SET_KEEPCAPS, 1);
    if (setgroups(0, nullptr) != 0 || setresgid(kOtherUid, kOtherUid, kOtherUid) != 0 ||
        setresuid(kOtherUid, kOtherUid, kOtherUid) != 0) {
      _exit(2);
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].effective = data[0].permitted = 1u << CAP_DAC_OVERRIDE;
    if (syscall(SYS_capset, &header, data) != 0) _exit(3);
    const int fd = Connect(path);
    if (fd < 0) _exit(4);
    link::Send(fd, link::kAttach);
    const Message m = Next(fd, 10000);
    const std::string got = std::string(1, m.type) + m.payload;
    if (write(report[1], got.data(), got.size()) < 0) _exit(5);
    _exit(0);
  }
  close(report[1]);
  std::string got;
  ASSERT_TRUE(ServeUntil(*server, [&] {
    pollfd p{report[0], POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char buf[256];
    const ssize_t n = read(report[0], buf, sizeof buf);
    if (n > 0) got.assign(buf, static_cast<std::size_t>(n));
    return true;
  }));
  int status = 0;
  waitpid(pid, &status, 0);
  close(report[0]);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(got, "Xrefused: this call's console belongs to another user");
  EXPECT_FALSE(server->Attached());
}

TEST(ConsoleProtocolTest, PeersAllowedAreTheDoorsUserAndRoot) {
  EXPECT_TRUE(link::PeerAllowed(1000, 1000));
  EXPECT_TRUE(link::PeerAllowed(0, 1000));
  EXPECT_FALSE(link::PeerAllowed(1001, 1000));
  EXPECT_FALSE(link::PeerAllowed(1000, 0)) << "a root door takes root only";
}

TEST(ConsoleProtocolTest, CallInfoTravelsWithItsFieldsKeptApart) {
  const CallInfo info{12, "Pat\tCaller\r\n", 1440, "at the\tmenu"};
  CallInfo got;
  ASSERT_TRUE(link::DecodeCallInfo(link::EncodeCallInfo(info), &got));
  EXPECT_EQ(got, (CallInfo{12, "Pat Caller  ", 1440, "at the menu"}));
  for (std::string_view bad : {"", "1\t2\tname", "x\t2\tname\twhere", "1\t\tname\twhere"}) {
    EXPECT_FALSE(link::DecodeCallInfo(bad, &got)) << bad;
  }
  Frame frame;
  EXPECT_FALSE(link::DecodeFrame("short", &frame));
  for (bool visible : {false, true}) {
    for (bool second_row : {false, true}) {
      Frame sent = ScreenWith('Q');
      sent.cursor_visible = visible;
      sent.bars_second_row = second_row;
      ASSERT_TRUE(link::DecodeFrame(link::EncodeFrame(sent), &frame));
      EXPECT_EQ(frame, sent);
    }
  }
}

}  // namespace
}  // namespace gatehouse
