#include "platform/telnet_server.h"

#include <gtest/gtest.h>

#include <string>

namespace gatehouse {
namespace {

// Telnet bytes, spelled out.
const std::string IAC = "\xff", SE = "\xf0", AYT = "\xf6", SB = "\xfa", WILL = "\xfb",
                  WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string BINARY = std::string(1, '\0'), ECHO = "\x01", SGA = "\x03", TM = "\x06",
                  TTYPE = "\x18", NAWS = "\x1f", LINEMODE = "\x22";

struct Received {
  std::string data;
  std::string reply;
};

Received Feed(TelnetServer& server, const std::string& in) {
  Received r;
  server.Receive(in, r.data, r.reply);
  return r;
}

TEST(TelnetServer, OffersCharacterModeBinaryBothWaysAndAsksForTheWindowSize) {
  TelnetServer server;
  EXPECT_EQ(server.Start(), IAC + WILL + ECHO + IAC + WILL + SGA + IAC + DO + BINARY + IAC + WILL +
                                BINARY + IAC + DO + NAWS);
  EXPECT_FALSE(server.Settled());
}

// A line-mode client (the Linux telnet client, say) takes the offers and
// turns to character mode; answers to the door's own offers get no answer
// back, so the negotiation never loops.
TEST(TelnetServer, LineModeClientAcceptingTheOffersEndsInCharacterMode) {
  TelnetServer server;
  server.Start();
  const Received r = Feed(server, IAC + DO + ECHO + IAC + DO + SGA + IAC + WILL + BINARY + IAC +
                                      DO + BINARY + IAC + WILL + NAWS);
  EXPECT_EQ(r.reply, "");
  EXPECT_EQ(r.data, "");
  EXPECT_TRUE(server.Settled());
  EXPECT_TRUE(server.CharacterMode());
}

TEST(TelnetServer, ClientRefusingTheOffersIsSettledWithoutCharacterMode) {
  TelnetServer server;
  server.Start();
  Feed(server, IAC + DONT + ECHO);
  EXPECT_FALSE(server.Settled()) << "suppress go-ahead still unanswered";
  Feed(server, IAC + DONT + SGA);
  EXPECT_TRUE(server.Settled());
  EXPECT_FALSE(server.CharacterMode());
}

// What the client proposes on its own: the door takes what it offered and
// refuses the rest.
TEST(TelnetServer, AnswersTheClientsOwnProposals) {
  struct Case {
    std::string in, reply;
  };
  const Case cases[] = {
      {IAC + WILL + TTYPE, IAC + DONT + TTYPE},
      {IAC + WILL + LINEMODE, IAC + DONT + LINEMODE},
      {IAC + DO + TM, IAC + WONT + TM},
      {IAC + WILL + ECHO, IAC + DONT + ECHO},  // the door echoes, not the client
      {IAC + DO + SGA, IAC + WILL + SGA},
      {IAC + WILL + NAWS, IAC + DO + NAWS},
  };
  for (const Case& c : cases) {
    TelnetServer server;  // no offers made yet
    const Received r = Feed(server, c.in);
    EXPECT_EQ(r.reply, c.reply) << testing::PrintToString(c.in);
    EXPECT_EQ(r.data, "");
  }
}

TEST(TelnetServer, DataWithoutCommandsAndEnterAsOneByte) {
  struct Case {
    std::string in, data;
  };
  const Case cases[] = {
      {"abc", "abc"},
      {std::string("a\r\0b", 4), "a\rb"},  // CR NUL
      {"a\r\nb", "a\rb"},                  // CR LF
      {"\r\r\n", "\r\r"},
      {"\n", "\n"},  // an LF alone is no Enter: left as it is
      {std::string("\0", 1), std::string("\0", 1)},
      {"x" + IAC + IAC + "y", "x\xffy"},
      {"k" + IAC + AYT + "e" + IAC + DO + ECHO + "y", "key"},
      {IAC + SB + TTYPE + std::string("\0VT100", 6) + IAC + SE + "z", "z"},
  };
  for (const Case& c : cases) {
    TelnetServer server;
    EXPECT_EQ(Feed(server, c.in).data, c.data) << testing::PrintToString(c.in);
  }
}

TEST(TelnetServer, SequencesSplitBetweenReadsAreTakenWhole) {
  TelnetServer server;
  server.Start();
  std::string data;
  const std::string stream = "a\r" + std::string(1, '\0') + IAC + DO + ECHO + "b\r\nc" + IAC + SB +
                             NAWS + std::string("\x00\x84\x00\x2b", 4) + IAC + SE + "d";
  for (char c : stream) {
    std::string reply;
    server.Receive(std::string(1, c), data, reply);
  }
  EXPECT_EQ(data, "a\rb\rcd");
  EXPECT_EQ(server.columns(), 132);
  EXPECT_EQ(server.rows(), 43);
}

TEST(TelnetServer, KeepsTheLastWindowSizeReported) {
  TelnetServer server;
  server.Start();
  EXPECT_EQ(server.columns(), 0);
  Feed(server, IAC + WILL + NAWS + IAC + SB + NAWS + std::string("\x00\x50\x00\x18", 4) + IAC + SE);
  EXPECT_EQ(server.columns(), 80);
  EXPECT_EQ(server.rows(), 24);
  // A size of 255 comes with its IAC doubled; a short report is ignored.
  Feed(server, IAC + SB + NAWS + std::string("\x00", 1) + IAC + IAC + std::string("\x00\x19", 2) +
                   IAC + SE);
  EXPECT_EQ(server.columns(), 255);
  EXPECT_EQ(server.rows(), 25);
  Feed(server, IAC + SB + NAWS + std::string("\x00\x10", 2) + IAC + SE);
  EXPECT_EQ(server.columns(), 255);
}

TEST(TelnetServer, DoorBytesGoOutWithIacDoubled) {
  TelnetServer server;
  EXPECT_EQ(server.Encode("plain \x1b[1;37m\r\n"), "plain \x1b[1;37m\r\n");
  EXPECT_EQ(server.Encode("\xb0\xff\xff|"), "\xb0\xff\xff\xff\xff|");
}

TEST(TelnetServer, AnyByteSequenceIsAccepted) {
  TelnetServer server;
  server.Start();
  std::string all;
  for (int round = 0; round < 3; ++round) {
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  }
  Feed(server, all + IAC + SB + std::string(20000, 'x') + IAC + SE);
  EXPECT_EQ(Feed(server, "ok").data, "ok") << "the stream goes on after a malformed run";
}

}  // namespace
}  // namespace gatehouse
