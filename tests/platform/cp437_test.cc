#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace gatehouse {
namespace {

TEST(Cp437Utf8, EveryByteGoesToUtf8AndComesBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  std::string utf8;
  Cp437TextToUtf8(all, utf8);
  // Bytes below 128 stay as they are: control bytes and escape sequences
  // still work on the caller's terminal.
  EXPECT_EQ(utf8.substr(0, 128), all.substr(0, 128));
  Utf8ToCp437 back;
  EXPECT_EQ(back.Decode(utf8), all);
}

TEST(Cp437Utf8, BoxDrawingAndAccentsAsUtf8) {
  std::string out;
  Cp437TextToUtf8("\xc9\xcd\xbb \x82t\x82 \x1b[0m", out);
  EXPECT_EQ(out, "╔═╗ été \x1b[0m");
}

TEST(Cp437Utf8, WhatAUtf8TerminalSendsBecomesCp437) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"é", "\x82"},
      {"Zürich, NY", "Z\x81rich, NY"},
      {"╬½", "\xce\xab"},
      {"\u00a0", "\xff"},
      {"a\x1b[Ab\r", "a\x1b[Ab\r"},
      // No CP437 form: dropped.
      {"€5", "5"},
      {"x😀y", "xy"},
      {"☺", ""},  // a glyph of a control byte never becomes one
      // Not well-formed: dropped, the next byte taken afresh.
      {"\xc0\xaf"
       "a",
       "a"},  // overlong "/"
      {"\xe0\x81\xa9"
       "b",
       "b"},  // overlong é
      {"\xed\xa0\x80"
       "c",
       "c"},  // a surrogate
      {"\x80\xbf"
       "d",
       "d"},  // stray continuation bytes
      {"\xc3"
       "e",
       "e"},                     // cut short by ASCII
      {"\xc3\xc3\xa9", "\x82"},  // cut short by a new character
      {"\xf5\x80\x80\x80\xff"
       "f",
       "f"},  // bytes UTF-8 never uses
  };
  for (const Case& c : cases) {
    Utf8ToCp437 decoder;
    EXPECT_EQ(decoder.Decode(c.in), c.out) << testing::PrintToString(c.in);
  }
}

TEST(Cp437Utf8, CharacterSplitBetweenReadsIsTakenWhole) {
  Utf8ToCp437 decoder;
  std::string out;
  for (char c : std::string("é═x")) decoder.Decode(std::string(1, c), out);
  EXPECT_EQ(out, "\x82\xcdx");
}

}  // namespace
}  // namespace gatehouse
