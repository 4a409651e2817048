#include "platform/telnet.h"

#include <gtest/gtest.h>

#include <string>

namespace gatehouse {
namespace {

// Telnet bytes, spelled out.
const std::string IAC = "\xff", SE = "\xf0", NOP = "\xf1", AYT = "\xf6", SB = "\xfa", WILL = "\xfb",
                  WONT = "\xfc", DO = "\xfd", DONT = "\xfe";
const std::string ECHO = "\x01", SGA = "\x03", TTYPE = "\x18", NAWS = "\x1f";

struct Case {
  std::string in;
  std::string out;
};

const Case kCases[] = {
    {"hello\r", "hello\r"},
    {IAC + DO + ECHO + "a" + IAC + WILL + SGA + "b", "ab"},
    {IAC + WONT + ECHO + IAC + DONT + SGA + "S", "S"},
    // The option byte is swallowed even when it looks like text or IAC.
    {IAC + DO + "Q" + "q", "q"},
    {IAC + WILL + IAC + "x", "x"},
    // IAC IAC is one 255 data byte.
    {"a" + IAC + IAC + "b", "a\377b"},
    // Subnegotiations vanish whole, IAC IAC and option verbs inside included.
    {IAC + SB + NAWS + std::string("\x00\x50\x00\x19", 4) + IAC + SE + "m", "m"},
    {IAC + SB + TTYPE + std::string("\0ANSI", 5) + IAC + IAC + WILL + IAC + SE + "1", "1"},
    // Two-byte commands.
    {"x" + IAC + NOP + "y" + IAC + AYT + "z", "xyz"},
    // Bytes that are commands only after IAC are data on their own.
    {SB + SE + WILL + "\x80", SB + SE + WILL + "\x80"},
    // An unfinished sequence produces nothing yet.
    {IAC + SB + NAWS + std::string("\x00\x50", 2), ""},
    {"k" + IAC, "k"},
};

TEST(TelnetFilterTest, StripsNegotiationWholeOrSplitAcrossReads) {
  for (const Case& c : kCases) {
    TelnetFilter whole;
    EXPECT_EQ(whole.Filter(c.in), c.out) << testing::PrintToString(c.in);

    TelnetFilter bytewise;
    std::string out;
    for (const char b : c.in) bytewise.Filter(std::string_view(&b, 1), out);
    EXPECT_EQ(out, c.out) << "byte by byte: " << testing::PrintToString(c.in);
  }
}

TEST(TelnetFilterTest, KeepsItsPlaceBetweenReads) {
  TelnetFilter f;
  EXPECT_EQ(f.Filter("ab" + IAC), "ab");
  EXPECT_EQ(f.Filter(SB + TTYPE), "");
  EXPECT_EQ(f.Filter("xterm" + IAC), "");
  EXPECT_EQ(f.Filter(SE + "cd"), "cd");

  f.Filter(IAC + DO);
  f.Reset();
  EXPECT_EQ(f.Filter("e"), "e");
}

}  // namespace
}  // namespace gatehouse
