#include "platform/real_platform.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "platform/linux_transport.h"
#include "platform/signals.h"

namespace gatehouse {
namespace {

const SerialOpenParams kFossil{.port = 1, .irq = 0, .fossil = true, .speed = 0, .flow = 3};

// Runs `door` in a child process whose standard input/output is a socket,
// as a board runs a door, while `caller` plays the other end. A door that
// waits when it should not is stopped by its alarm. Returns the door's exit
// status, or -1 when it was killed.
int RunDoor(const std::function<int(RealPlatform&)>& door, const std::function<void(int)>& caller) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -2;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(sv[1], 0);
    dup2(sv[1], 1);
    alarm(10);
    int code;
    {
      RealPlatform platform(RealPlatformOptions{});
      if (platform.transport().Open(kFossil) != kFossilSignature) _exit(90);
      code = door(platform);
    }
    _exit(code);
  }
  close(sv[1]);
  caller(sv[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  close(sv[0]);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Receive(int fd, std::size_t n) {
  std::string got;
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buf[256];
    const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

TEST(RealPlatformTest, WaitForInputWakesWhenTheCallerTypes) {
  const int status = RunDoor(
      [](RealPlatform& p) {
        p.transport().Send("ready");
        p.WaitForInput(60000);
        return p.transport().ReadChar() == 'k' ? 0 : 1;
      },
      [](int caller) {
        if (Receive(caller, 5) == "ready") (void)!write(caller, "k", 1);
      });
  EXPECT_EQ(status, 0);
}

TEST(RealPlatformTest, WaitForInputReturnsAtOnceWhileBytesAreBuffered) {
  const int status = RunDoor(
      [](RealPlatform& p) {
        p.transport().Send("ready");
        while (!p.transport().CharWaiting()) p.WaitForInput(1000);
        if (p.transport().ReadChar() != 'a') return 1;
        // 'b' was read with 'a' and sits in the transport: the descriptor
        // itself has nothing more to show.
        p.WaitForInput(60000);
        return p.transport().ReadChar() == 'b' ? 0 : 2;
      },
      [](int caller) {
        if (Receive(caller, 5) == "ready") (void)!write(caller, "ab", 2);
      });
  EXPECT_EQ(status, 0);
}

TEST(RealPlatformTest, OutputIsGatheredUntilTheDoorWaits) {
  int go[2], sent[2];
  ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(sent, O_CLOEXEC), 0);
  bool early = true;
  const int status = RunDoor(
      [&](RealPlatform& p) {
        for (const char* part : {"one ", "two ", "three"}) p.transport().Send(part);
        char c;
        if (write(sent[1], "s", 1) != 1 || read(go[0], &c, 1) != 1) return 1;
        p.WaitForInput(10);
        return 0;
      },
      [&](int caller) {
        char c;
        if (read(sent[0], &c, 1) != 1) return;
        pollfd pfd{caller, POLLIN, 0};
        early = poll(&pfd, 1, 0) != 0;
        (void)!write(go[1], "g", 1);
        if (Receive(caller, 13) != "one two three") early = true;
      });
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(early) << "the door's output went out before it waited, or not whole";
  for (int fd : {go[0], go[1], sent[0], sent[1]}) close(fd);
}

// The 60-second waits below would outlast the door's alarm: only an early
// end lets the door exit with its code.
TEST(RealPlatformTest, WaitForHangupEndsWhenTheCallerGoesAndKeepsWhatWasTyped) {
  const int status = RunDoor(
      [](RealPlatform& p) {
        p.transport().Send("ready");
        p.WaitForHangup(60000);
        if (!p.transport().CarrierLost()) return 1;
        return p.transport().ReadChar() == 'k' ? 0 : 2;
      },
      [](int caller) {
        if (Receive(caller, 5) != "ready") return;
        (void)!write(caller, "k", 1);
        shutdown(caller, SHUT_RDWR);
      });
  EXPECT_EQ(status, 0);
}

TEST(RealPlatformTest, WaitForHangupEndsAtAHangupSignal) {
  const int status = RunDoor(
      [](RealPlatform& p) {
        InstallSignalHandlers();
        std::thread board([] {
          usleep(100000);
          kill(getpid(), SIGHUP);
        });
        p.WaitForHangup(60000);
        board.join();
        return HangupSignalled() ? 0 : 1;
      },
      [](int) {});
  EXPECT_EQ(status, 0);
}

TEST(RealPlatformTest, WaitsOutTheTimeoutWithNothingToWatch) {
  RealPlatform platform(RealPlatformOptions{});
  EXPECT_FALSE(platform.console().HasTerminal());
  const std::int64_t t0 = platform.clock().MonotonicMs();
  platform.WaitForInput(3);
  platform.WaitForLocalKey(3);
  EXPECT_GE(platform.clock().MonotonicMs() - t0, 6);
}

}  // namespace
}  // namespace gatehouse
