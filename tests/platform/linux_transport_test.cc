#include "platform/linux_transport.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/real_platform.h"
#include "platform/signals.h"

namespace gatehouse {
namespace {

const SerialOpenParams kFossil{.port = 1, .irq = 0, .fossil = true, .speed = 0, .flow = 3};

SerialOpenParams Direct(int port) {
  return SerialOpenParams{.port = port, .irq = 0, .fossil = false, .speed = 0, .flow = 3};
}

// Reads from `fd` until `n` bytes came or nothing more arrives for a while.
std::string ReadFrom(int fd, std::size_t n, int quiet_ms = 500) {
  std::string got;
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) break;
    char buf[65536];
    const ssize_t r = read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (r <= 0) break;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return got;
}

void WriteTo(int fd, std::string_view bytes) {
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits until the transport's descriptor shows the caller's bytes (a
// pseudo-terminal passes them on asynchronously).
void AwaitInput(const LinuxTransport& t) {
  pollfd p{t.WaitFd(), POLLIN, 0};
  poll(&p, 1, 2000);
}

bool NonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// The caller's end of a socket, the door's end as its standard input/output.
class SocketCallerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv_), 0); }
  void TearDown() override {
    for (int fd : sv_) {
      if (fd >= 0) close(fd);
    }
  }
  void HangUp() {
    close(sv_[0]);
    sv_[0] = -1;
  }
  int caller() const { return sv_[0]; }
  int door() const { return sv_[1]; }

  int sv_[2] = {-1, -1};
};

TEST(FossilOpenTest, AnswersTheSignatureOnlyForACallerStream) {
  int sv[2], p[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  char file_name[] = "/tmp/fossil-XXXXXX";
  const int file_fd = mkostemp(file_name, O_CLOEXEC);
  unlink(file_name);
  int closed[2];
  ASSERT_EQ(pipe(closed), 0);
  close(closed[0]);
  close(closed[1]);

  struct Case {
    const char* what;
    int in, out;
    int expected;
  } const cases[] = {
      {"socket", sv[1], sv[1], kFossilSignature},   {"pipes", p[0], p[1], kFossilSignature},
      {"terminal", slave, slave, kFossilSignature}, {"/dev/null", null_fd, null_fd, 0},
      {"regular file", file_fd, file_fd, 0},        {"socket in, file out", sv[1], file_fd, 0},
      {"closed", closed[0], closed[1], 0},
  };
  for (const Case& c : cases) {
    LinuxTransport t(c.in, c.out);
    EXPECT_EQ(t.Open(kFossil), c.expected) << c.what;
    EXPECT_EQ(t.IsOpen(), c.expected != 0) << c.what;
    EXPECT_EQ(t.CarrierLost(), c.expected == 0) << c.what;
  }
  for (int fd : {sv[0], sv[1], p[0], p[1], master, slave, null_fd, file_fd}) close(fd);
}

TEST_F(SocketCallerTest, CarriesBytesBothWaysWithTelnetNegotiationStripped) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  EXPECT_EQ(t.WaitFd(), door());

  // Output is gathered until the door waits or flushes it.
  EXPECT_TRUE(t.Send("Welcome\r\n"));
  EXPECT_EQ(ReadFrom(caller(), 9, 50), "");
  EXPECT_TRUE(t.FlushOutput());
  EXPECT_EQ(ReadFrom(caller(), 9), "Welcome\r\n");

  EXPECT_EQ(t.ReadChar(), -1);
  EXPECT_FALSE(t.CharWaiting());
  WriteTo(caller(), "a\xff\xfd\001b\xff\xff");
  EXPECT_TRUE(t.CharWaiting());
  EXPECT_EQ(t.ReadChar(), 'a');
  EXPECT_EQ(t.ReadChar(), 'b');
  EXPECT_EQ(t.ReadChar(), 255);
  EXPECT_EQ(t.ReadChar(), -1);
  EXPECT_FALSE(t.CarrierLost());
  // The board's socket is left as it was: blocking.
  EXPECT_FALSE(NonBlocking(door()));
}

TEST_F(SocketCallerTest, SendsALargeBlockWholeAndInOrderToASlowReader) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  std::string block(3 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 % 251);

  std::string received;
  std::thread reader([&] { received = ReadFrom(caller(), block.size(), 5000); });
  EXPECT_TRUE(t.Send(block));
  reader.join();
  EXPECT_TRUE(received == block) << "received " << received.size() << " bytes";
}

TEST_F(SocketCallerTest, ReadsMuchTypedAheadInputWholeAndInOrder) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  std::string typed(300000, '\0');
  for (std::size_t i = 0; i < typed.size(); ++i) typed[i] = static_cast<char>('a' + i % 23);

  std::thread writer([&] { WriteTo(caller(), typed); });
  std::string got;
  while (got.size() < typed.size()) {
    const int c = t.ReadChar();
    if (c >= 0) {
      got.push_back(static_cast<char>(c));
    } else if (t.CarrierLost()) {
      break;
    } else {
      AwaitInput(t);
    }
  }
  writer.join();
  EXPECT_TRUE(got == typed) << "got " << got.size() << " bytes";
}

TEST_F(SocketCallerTest, CloseKeepsTheCallerConnectedAndOpenTakesThemBack) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  t.Close();
  EXPECT_FALSE(t.IsOpen());
  EXPECT_TRUE(t.CarrierLost());
  EXPECT_FALSE(t.Send("x"));
  EXPECT_EQ(t.WaitFd(), -1);
  EXPECT_NE(fcntl(door(), F_GETFD), -1) << "the caller's descriptor was closed";

  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  EXPECT_FALSE(t.CarrierLost());
  EXPECT_TRUE(t.Send("back"));
  EXPECT_TRUE(t.FlushOutput());
  EXPECT_EQ(ReadFrom(caller(), 4), "back");
}

TEST_F(SocketCallerTest, TheIdleReopenLosesNoKeyAndKeepsItsPlaceInANegotiation) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  // A key, another read with it, then a window-size report cut short.
  WriteTo(caller(), std::string("ab\xff\xfa\x1f\x00\x50", 7));
  EXPECT_EQ(t.ReadChar(), 'a');
  t.Close();
  EXPECT_EQ(t.ReadChar(), -1);  // nothing comes from a closed port
  EXPECT_FALSE(t.HasBuffered());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  EXPECT_TRUE(t.HasBuffered());
  WriteTo(caller(), std::string("\x00\x19\xff\xf0", 4) + "c");
  EXPECT_EQ(t.ReadChar(), 'b');
  AwaitInput(t);
  EXPECT_EQ(t.ReadChar(), 'c');
  EXPECT_EQ(t.ReadChar(), -1);
}

TEST_F(SocketCallerTest, FlushDropsWhatCameSoFarAndKeepsItsPlaceInANegotiation) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  WriteTo(caller(), "abc\xff\xfd");  // ... IAC DO, its option byte still to come
  EXPECT_TRUE(t.CharWaiting());
  t.FlushInput();
  EXPECT_EQ(t.ReadChar(), -1);
  WriteTo(caller(), "\001d");
  EXPECT_EQ(t.ReadChar(), 'd');
  EXPECT_EQ(t.ReadChar(), -1);
}

TEST_F(SocketCallerTest, AHangUpIsALostCarrier) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  HangUp();
  EXPECT_TRUE(t.CarrierLost());
  EXPECT_EQ(t.WaitFd(), -1);  // nothing more to wait for: no busy wake-ups
  EXPECT_FALSE(t.Send("anyone there?"));
  EXPECT_EQ(t.ReadChar(), -1);
}

TEST_F(SocketCallerTest, AFailedWriteIsALostCarrier) {
  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  shutdown(caller(), SHUT_RD);  // the caller's side refuses data, yet sends no end
  EXPECT_FALSE(t.Send(std::string(1 << 20, 'x')));
  EXPECT_TRUE(t.CarrierLost());
}

TEST(FossilPipeTest, ACallerWhoTakesNothingEndsTheSendAfterTheTimeout) {
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  LinuxTransport t(in[0], out[1]);
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  t.set_send_timeout_ms(20);

  EXPECT_FALSE(t.Send(std::string(4 << 20, 'x')));  // far more than a pipe holds
  EXPECT_TRUE(t.CarrierLost());
  EXPECT_FALSE(NonBlocking(out[1])) << "the output's flags were left changed";
  for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
}

TEST(FossilPipeTest, AClosedOutputIsALostCarrierNotADeadDoor) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);  // as the door's signal set-up does
  int in[2], out[2];
  ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  LinuxTransport t(in[0], out[1]);
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  close(out[0]);
  EXPECT_TRUE(t.Send("x"));  // gathered
  EXPECT_FALSE(t.FlushOutput());
  EXPECT_TRUE(t.CarrierLost());

  LinuxTransport eof(in[0], in[1]);  // end of input: the board closed it
  ASSERT_EQ(eof.Open(kFossil), kFossilSignature);
  close(in[1]);
  EXPECT_TRUE(eof.CarrierLost());
  sigaction(SIGPIPE, &old, nullptr);
  close(in[0]);
  close(out[1]);
}

// A pseudo-terminal handed over by the board in cooked mode.
class TerminalCallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(tcgetattr(slave_, &cooked_), 0);
    ASSERT_TRUE(cooked_.c_lflag & ICANON);
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
    close(slave_);
  }
  termios Now() const {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }
  static bool Same(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag;
  }
  void ExpectRaw() const {
    const termios t = Now();
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | INLCR | IGNCR | ISTRIP), 0u);
  }

  int master_ = -1, slave_ = -1;
  termios cooked_{};
};

TEST_F(TerminalCallerTest, RawFromOpenToDestructionAcrossTheIdleReopen) {
  {
    LinuxTransport t(slave_, slave_);
    ASSERT_EQ(t.Open(kFossil), kFossilSignature);
    ExpectRaw();

    EXPECT_TRUE(t.Send("line\r\n"));
    EXPECT_TRUE(t.FlushOutput());
    EXPECT_EQ(ReadFrom(master_, 6), "line\r\n");  // no added CR, no echo
    WriteTo(master_, "q\r");                      // a key, without waiting for a line
    AwaitInput(t);
    EXPECT_EQ(t.ReadChar(), 'q');
    EXPECT_EQ(t.ReadChar(), '\r');
    EXPECT_EQ(ReadFrom(master_, 64, 50), "");  // nothing echoed

    // The idle re-open: while the port is closed the caller's keys are
    // neither echoed nor turned into signals, and they wait for the door.
    t.Close();
    ExpectRaw();
    WriteTo(master_, "\x03z");
    EXPECT_EQ(ReadFrom(master_, 64, 50), "");
    ASSERT_EQ(t.Open(kFossil), kFossilSignature);
    ExpectRaw();
    AwaitInput(t);
    EXPECT_EQ(t.ReadChar(), 3);
    EXPECT_EQ(t.ReadChar(), 'z');
  }
  EXPECT_TRUE(Same(Now(), cooked_)) << "the board's settings were not put back";
}

TEST_F(TerminalCallerTest, TheTerminalHangingUpIsALostCarrier) {
  LinuxTransport t(slave_, slave_);
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  EXPECT_FALSE(t.CarrierLost());
  close(master_);
  master_ = -1;
  EXPECT_TRUE(t.CarrierLost());
  EXPECT_FALSE(t.Send("x"));
}

// A pseudo-terminal standing in for a serial port: no modem lines.
class DirectPortTest : public TerminalCallerTest {
 protected:
  void SetUp() override {
    TerminalCallerTest::SetUp();
    cooked_.c_cflag |= HUPCL;
    tcsetattr(slave_, TCSANOW, &cooked_);
    char name[64];
    ASSERT_EQ(ttyname_r(slave_, name, sizeof name), 0);
    setenv("GATEHOUSE_COM3", name, 1);
  }
  void TearDown() override {
    unsetenv("GATEHOUSE_COM3");
    unsetenv("GATEHOUSE_COM4");
    TerminalCallerTest::TearDown();
  }
};

TEST_F(DirectPortTest, OpensTheConfiguredDeviceRawWithFlowControlAndNoHangUpOnClose) {
  LinuxTransport t;
  EXPECT_EQ(t.Open(Direct(3)), 0);
  EXPECT_TRUE(t.IsOpen());
  EXPECT_FALSE(t.CarrierLost());
  ExpectRaw();
  const termios raw = Now();
  EXPECT_EQ(raw.c_cflag & HUPCL, 0u);
  EXPECT_EQ(raw.c_iflag & (IXON | IXOFF), static_cast<tcflag_t>(IXON | IXOFF));
  EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&cooked_));  // speed as the board left it

  EXPECT_TRUE(t.Send("CONNECT\r\n"));
  EXPECT_TRUE(t.FlushOutput());
  EXPECT_EQ(ReadFrom(master_, 9), "CONNECT\r\n");
  WriteTo(master_, "y");
  AwaitInput(t);
  EXPECT_EQ(t.ReadChar(), 'y');

  t.Close();
  termios after = Now();
  EXPECT_EQ(after.c_cflag & HUPCL, 0u) << "closing would hang up the caller";
  after.c_cflag |= HUPCL;
  EXPECT_TRUE(Same(after, cooked_));
}

TEST_F(DirectPortTest, TheDeviceHangingUpIsALostCarrier) {
  LinuxTransport t;
  t.Open(Direct(3));
  ASSERT_FALSE(t.CarrierLost());
  close(master_);
  master_ = -1;
  EXPECT_TRUE(t.CarrierLost());
  EXPECT_EQ(t.WaitFd(), -1);
}

TEST_F(DirectPortTest, APortThatCannotBeOpenedHasNoCarrier) {
  setenv("GATEHOUSE_COM4", "/nonexistent/ttyS3", 1);
  LinuxTransport t;
  EXPECT_EQ(t.Open(Direct(4)), 0);
  EXPECT_TRUE(t.IsOpen());
  EXPECT_TRUE(t.CarrierLost());
  EXPECT_FALSE(t.Send("x"));
  EXPECT_EQ(t.ReadChar(), -1);
  EXPECT_EQ(t.WaitFd(), -1);
}

TEST(SerialDevicePathTest, TheEnvironmentNamesTheDeviceElseTheStandardPort) {
  unsetenv("GATEHOUSE_COM1");
  setenv("GATEHOUSE_COM2", "", 1);
  setenv("GATEHOUSE_COM12", "/dev/ttyUSB0", 1);
  EXPECT_EQ(SerialDevicePath(1), "/dev/ttyS0");
  EXPECT_EQ(SerialDevicePath(2), "/dev/ttyS1");
  EXPECT_EQ(SerialDevicePath(12), "/dev/ttyUSB0");
  unsetenv("GATEHOUSE_COM2");
  unsetenv("GATEHOUSE_COM12");
}

TEST_F(SocketCallerTest, HangUpAndTerminateSignalsAreALostCarrier) {
  struct sigaction old_hup {};
  struct sigaction old_term {};
  struct sigaction old_pipe {};
  sigaction(SIGHUP, nullptr, &old_hup);
  sigaction(SIGTERM, nullptr, &old_term);
  sigaction(SIGPIPE, nullptr, &old_pipe);
  InstallSignalHandlers();

  struct sigaction pipe_now {};
  sigaction(SIGPIPE, nullptr, &pipe_now);
  EXPECT_EQ(pipe_now.sa_handler, SIG_IGN);

  LinuxTransport t(door(), door());
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  for (int sig : {SIGHUP, SIGTERM}) {
    ClearHangupSignal();
    EXPECT_FALSE(t.CarrierLost());
    raise(sig);
    EXPECT_TRUE(t.CarrierLost()) << strsignal(sig);
    EXPECT_FALSE(t.Send("x")) << strsignal(sig);
  }
  ClearHangupSignal();
  sigaction(SIGHUP, &old_hup, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGPIPE, &old_pipe, nullptr);
}

}  // namespace
}  // namespace gatehouse

namespace gatehouse {
namespace {

// Telnet bytes, spelled out.
const std::string kIac = "\xff", kWill = "\xfb", kDo = "\xfd", kDont = "\xfe", kSb = "\xfa",
                  kSe = "\xf0";
const std::string kOffer = kIac + kWill + "\x01" + kIac + kWill + "\x03" + kIac + kDo +
                           std::string(1, '\0') + kIac + kWill + std::string(1, '\0') + kIac + kDo +
                           "\x1f";

// A connected pair of TCP sockets on the loopback: the caller's end and the
// door's, as a board's listener hands it over.
struct TcpPair {
  TcpPair() {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener, 1) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      close(listener);
      return;
    }
    caller = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(caller, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    close(listener);
  }
  ~TcpPair() {
    for (int fd : {caller, door}) {
      if (fd >= 0) close(fd);
    }
  }
  int caller = -1, door = -1;
};

// Which connections get the telnet layer: a TCP socket, a socket handed
// down, and any socket the board says speaks telnet; not a socket pair the
// board keeps for itself, a pipe or a terminal.
TEST(TelnetLayerTest, ChosenByWhatTheCallerIsOn) {
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  {
    LinuxTransport t(tcp.door, tcp.door);
    ASSERT_EQ(t.Open(kFossil), kFossilSignature);
    EXPECT_TRUE(t.FlushOutput());
    EXPECT_EQ(ReadFrom(tcp.caller, kOffer.size()), kOffer) << "TCP on standard input";
    EXPECT_TRUE(t.Negotiating());
  }
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  {
    LinuxTransport t(sv[1], sv[1]);
    ASSERT_EQ(t.Open(kFossil), kFossilSignature);
    EXPECT_TRUE(t.Send("x"));
    EXPECT_TRUE(t.FlushOutput());
    EXPECT_EQ(ReadFrom(sv[0], 1), "x") << "the board's own socket pair: no negotiation";
    EXPECT_FALSE(t.Negotiating());
  }
  {
    LinuxTransport t(-1, -1);
    SerialOpenParams said = kFossil;
    said.telnet = true;
    {
      LinuxTransport told(sv[1], sv[1]);
      ASSERT_EQ(told.Open(said), kFossilSignature);
      EXPECT_TRUE(told.FlushOutput());
    }
    EXPECT_EQ(ReadFrom(sv[0], kOffer.size()), kOffer) << "a board that says telnet";
    SerialOpenParams handed = kFossil;
    handed.handle = sv[1];
    ASSERT_EQ(t.Open(handed), kFossilSignature);
    EXPECT_TRUE(t.FlushOutput());
    EXPECT_EQ(ReadFrom(sv[0], kOffer.size()), kOffer) << "a socket handed down";
    EXPECT_NE(fcntl(sv[1], F_GETFD) & FD_CLOEXEC, 0) << "no child of the door inherits it";
    EXPECT_TRUE(t.Send("y"));
    EXPECT_TRUE(t.FlushOutput());
    EXPECT_EQ(ReadFrom(sv[0], 1), "y");
  }
  close(sv[0]);
  close(sv[1]);
  // A handle that is no socket (a pipe, a closed number) is refused.
  int p[2];
  ASSERT_EQ(pipe2(p, O_CLOEXEC), 0);
  for (int handle : {p[0], 999}) {
    LinuxTransport t(-1, -1);
    SerialOpenParams handed = kFossil;
    handed.handle = handle;
    EXPECT_EQ(t.Open(handed), 0) << handle;
  }
  close(p[0]);
  close(p[1]);
}

// A line-mode client: it holds its keys until Enter and sends CR LF, until
// the door's offer turns it to character mode.
TEST(TelnetLayerTest, LineModeClientIsAnsweredAndItsEnterIsOneKey) {
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  LinuxTransport t(tcp.door, tcp.door);
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  ASSERT_TRUE(t.FlushOutput());
  ASSERT_EQ(ReadFrom(tcp.caller, kOffer.size()), kOffer);
  WriteTo(tcp.caller, "s\r\n" + kIac + kDo + "\x01" + kIac + kDo + "\x03" + kIac + "\xfb\x1f" +
                          kIac + kSb + "\x1f" + std::string("\x00\x50\x00\x19", 4) + kIac + kSe);
  AwaitInput(t);
  std::string keys;
  for (int c; (c = t.ReadChar()) >= 0;) keys.push_back(static_cast<char>(c));
  EXPECT_EQ(keys, "s\r");
  EXPECT_FALSE(t.Negotiating());
  int columns = 0, rows = 0;
  ASSERT_TRUE(t.WindowSize(columns, rows));
  EXPECT_EQ(columns, 80);
  EXPECT_EQ(rows, 25);
  // Character mode now: CR NUL is one Enter too.
  WriteTo(tcp.caller, std::string("q\r\0", 3));
  AwaitInput(t);
  EXPECT_EQ(t.ReadChar(), 'q');
  EXPECT_EQ(t.ReadChar(), '\r');
  EXPECT_EQ(t.ReadChar(), -1);
  // A byte 255 of the door's text goes out doubled.
  EXPECT_TRUE(
      t.Send("a\xff"
             "b"));
  EXPECT_TRUE(t.FlushOutput());
  EXPECT_EQ(ReadFrom(tcp.caller, 4),
            "a\xff\xff"
            "b");
}

TEST(TelnetLayerTest, Utf8SessionConvertsAtTheEdgeBothWays) {
  TcpPair tcp;
  ASSERT_GE(tcp.door, 0);
  LinuxTransport t(tcp.door, tcp.door);
  ASSERT_EQ(t.Open(kFossil), kFossilSignature);
  ASSERT_TRUE(t.FlushOutput());
  ASSERT_EQ(ReadFrom(tcp.caller, kOffer.size()), kOffer);
  t.SetUtf8(true);
  EXPECT_TRUE(t.Send("\xc9\xcd\xbb\xff\x1b[0m"));
  EXPECT_TRUE(t.FlushOutput());
  const std::string expected = "╔═╗\u00a0\x1b[0m";
  EXPECT_EQ(ReadFrom(tcp.caller, expected.size()), expected) << "255 is a glyph: no IAC in UTF-8";
  // "é" split between two writes, a euro sign with no CP437 form.
  WriteTo(tcp.caller, "\xc3");
  WriteTo(tcp.caller, "\xa9€!");
  AwaitInput(t);
  std::string keys;
  for (int i = 0; i < 50 && keys.size() < 2; ++i) {
    for (int c; (c = t.ReadChar()) >= 0;) keys.push_back(static_cast<char>(c));
    if (keys.size() < 2) AwaitInput(t);
  }
  EXPECT_EQ(keys, "\x82!");
}

}  // namespace
}  // namespace gatehouse
