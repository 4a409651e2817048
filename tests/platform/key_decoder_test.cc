#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace gatehouse {
namespace {

using testing::Visible;

std::string Ext(std::uint8_t scan_code) { return std::string{'\0', static_cast<char>(scan_code)}; }

std::vector<std::string> Drain(KeyDecoder& d, std::int64_t now_ms) {
  std::vector<std::string> keys;
  for (std::string k = d.Next(now_ms); !k.empty(); k = d.Next(now_ms)) keys.push_back(k);
  return keys;
}

std::string Show(const std::vector<std::string>& keys) {
  std::string s;
  for (const std::string& k : keys) s += "[" + Visible(k) + "]";
  return s;
}

struct Case {
  std::string input;
  std::vector<std::string> at_once;      // keys ready as soon as the bytes are in
  std::vector<std::string> after_pause;  // keys once the escape timeout has passed
};

const std::vector<Case>& Cases() {
  using namespace scan;
  static const std::vector<Case> cases = {
      // Plain bytes.
      {"aZ1 \r", {"a", "Z", "1", " ", "\r"}, {}},
      {"\x7f\b", {"\b", "\b"}, {}},
      {std::string(1, '\0'), {Ext(kCtrlAt)}, {}},
      {"\x82\xff\t", {"\x82", "\xff", "\t"}, {}},
      // Arrows, xterm normal and application mode, and with modifiers.
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(kUp), Ext(kDown), Ext(kRight), Ext(kLeft)}, {}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(kUp), Ext(kDown), Ext(kRight), Ext(kLeft)}, {}},
      {"\x1b[1;5A\x1b[1;2D\x1b[;3C", {Ext(kUp), Ext(kLeft), Ext(kRight)}, {}},
      // Home and End in every form.
      {"\x1b[H\x1bOH\x1b[1~\x1b[7~", {Ext(kHome), Ext(kHome), Ext(kHome), Ext(kHome)}, {}},
      {"\x1b[F\x1bOF\x1b[4~\x1b[8~", {Ext(kEnd), Ext(kEnd), Ext(kEnd), Ext(kEnd)}, {}},
      {"\x1b[1;5H\x1b[4;2~", {Ext(kHome), Ext(kEnd)}, {}},
      // The editing block.
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(kInsert), Ext(kDelete), Ext(kPgUp), Ext(kPgDn)}, {}},
      {"\x1b[5;5~\x1b[3;3~", {Ext(kPgUp), Ext(kDelete)}, {}},
      // Function keys: xterm, rxvt, the Linux console, modified forms.
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(kF1), Ext(kF2), Ext(kF3), Ext(kF4)}, {}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {Ext(kF1), Ext(kF2), Ext(kF3), Ext(kF4)}, {}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       {Ext(kF1), Ext(kF2), Ext(kF3), Ext(kF4), Ext(kF5)},
       {}},
      {"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       {Ext(kF5), Ext(kF6), Ext(kF7), Ext(kF8), Ext(kF9), Ext(kF10)},
       {}},
      {"\x1b[1;2P\x1bO5S\x1b[15;5~", {Ext(kF1), Ext(kF4), Ext(kF5)}, {}},
      // Alt-letters, either case.
      {"\x1bx\x1bX\x1bq\x1bm\x1bl",
       {Ext(AltLetter('X')), Ext(AltLetter('X')), Ext(16), Ext(50), Ext(38)},
       {}},
      // Escape and a digit: the function key of a terminal without them.
      {"\x1b"
       "1\x1b"
       "3\x1b"
       "5\x1b"
       "8\x1b"
       "0",
       {Ext(kF1), Ext(kF3), Ext(kF5), Ext(kF8), Ext(kF10)},
       {}},
      // Escape followed by a byte that starts nothing: Escape, then the byte.
      {"\x1b-\x1b\r", {"\x1b", "-", "\x1b", "\r"}, {}},
      {"\x1b\x1b[A", {"\x1b", Ext(kUp)}, {}},
      // Unknown complete sequences vanish whole.
      {"\x1b[23~a\x1b[200~b\x1b[?1;2cc\x1b[1 qd\x1b[2Ae\x1b[[Zf\x1bO1;5Zg",
       {"a", "b", "c", "d", "e", "f", "g"},
       {}},
      // A byte that cannot continue a sequence ends it and is read alone.
      {"\x1b[12\rq", {"\r", "q"}, {}},
      {"\x1bO\x1b", {Ext(AltLetter('O'))}, {"\x1b"}},
      // Held until the pause decides.
      {"\x1b", {}, {"\x1b"}},
      {"x\x1b", {"x"}, {"\x1b"}},
      {"\x1bO", {}, {Ext(AltLetter('O'))}},
      {"\x1b[", {}, {}},
      {"\x1b[1;5", {}, {}},
      {"\x1b[[", {}, {}},
  };
  return cases;
}

TEST(KeyDecoderTest, SequencesBecomePcKeys) {
  for (const Case& c : Cases()) {
    KeyDecoder d;
    d.Feed(c.input, 1000);
    EXPECT_EQ(Show(Drain(d, 1000)), Show(c.at_once)) << Visible(c.input);
    EXPECT_EQ(Show(Drain(d, 1000 + KeyDecoder::kEscapeTimeoutMs)), Show(c.after_pause))
        << Visible(c.input);
    EXPECT_EQ(d.Deadline(), -1) << Visible(c.input);
  }
}

TEST(KeyDecoderTest, BytesArrivingOneByOneGiveTheSameKeys) {
  for (const Case& c : Cases()) {
    KeyDecoder d;
    std::vector<std::string> keys;
    for (char b : c.input) {
      d.Feed(std::string(1, b), 1000);
      for (const std::string& k : Drain(d, 1000)) keys.push_back(k);
    }
    for (const std::string& k : Drain(d, 1000 + KeyDecoder::kEscapeTimeoutMs)) keys.push_back(k);
    std::vector<std::string> want = c.at_once;
    want.insert(want.end(), c.after_pause.begin(), c.after_pause.end());
    EXPECT_EQ(Show(keys), Show(want)) << Visible(c.input);
  }
}

TEST(KeyDecoderTest, LoneEscapeWaitsForItsDeadline) {
  KeyDecoder d;
  EXPECT_EQ(d.Deadline(), -1);
  d.Feed("\x1b", 5000);
  EXPECT_EQ(d.Deadline(), 5000 + KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(d.Next(5000 + KeyDecoder::kEscapeTimeoutMs - 1), "");
  EXPECT_EQ(d.Next(5000 + KeyDecoder::kEscapeTimeoutMs), "\x1b");
  EXPECT_EQ(d.Deadline(), -1);
  EXPECT_EQ(d.Next(9000), "");
}

TEST(KeyDecoderTest, EachByteOfASlowSequenceRestartsTheWait) {
  const std::int64_t t = KeyDecoder::kEscapeTimeoutMs - 10;
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("[", t);
  EXPECT_EQ(d.Deadline(), t + KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(d.Next(2 * t), "");
  d.Feed("1", 2 * t);
  d.Feed("5~", 3 * t);
  EXPECT_EQ(d.Next(3 * t), Ext(scan::kF5));
}

TEST(KeyDecoderTest, ByteAfterTheTimeoutIsNotPartOfTheSequence) {
  // Escape, then (too late) a letter: Escape and the letter, not Alt-letter,
  // even when nobody asked for a key in between.
  KeyDecoder d;
  d.Feed("\x1b", 0);
  d.Feed("a", KeyDecoder::kEscapeTimeoutMs);
  EXPECT_EQ(Show(Drain(d, KeyDecoder::kEscapeTimeoutMs)), Show({"\x1b", "a"}));

  KeyDecoder quick;
  quick.Feed("\x1b", 0);
  quick.Feed("a", KeyDecoder::kEscapeTimeoutMs - 1);
  EXPECT_EQ(Show(Drain(quick, KeyDecoder::kEscapeTimeoutMs)), Show({Ext(scan::AltLetter('a'))}));

  // An unfinished sequence that times out is dropped; what follows is typed.
  KeyDecoder late;
  late.Feed("\x1b[", 0);
  late.Feed("A", 500);
  EXPECT_EQ(Show(Drain(late, 500)), Show({"A"}));
}

TEST(KeyDecoderTest, OverlongSequenceIsDroppedWithoutWaiting) {
  KeyDecoder d;
  d.Feed("\x1b[" + std::string(100, '1'), 0);
  EXPECT_EQ(d.Deadline(), -1);
  d.Feed("x", 1);
  EXPECT_EQ(Show(Drain(d, 1)), Show({"x"}));
}

// The caller's terminal: CSI and SS3 sequences are one key, as for the
// sysop, but Escape is never Alt, and a NUL is nothing.
const std::vector<Case>& CallerCases() {
  using namespace scan;
  static const std::vector<Case> cases = {
      {"\x7f\b", {"\b", "\b"}, {}},
      {std::string("a\0b", 3), {"a", "b"}, {}},
      {"\x1b[A\x1bOB\x1b[1;5C\x1b[H\x1bOP\x1b[11~",
       {Ext(kUp), Ext(kDown), Ext(kRight), Ext(kHome), Ext(kF1), Ext(kF1)},
       {}},
      // ANSI-BBS terminals' End, Insert, PgUp, PgDn and xterm's F11, F12:
      // complete sequences the door has no key for, gone whole.
      {"\x1b[Ka\x1b[@b\x1b[Vc\x1b[Ud\x1b[23~e\x1b[24;2~f", {"a", "b", "c", "d", "e", "f"}, {}},
      {"\x1bq\x1bX", {"\x1b", "q", "\x1b", "X"}, {}},
      {"\x1b"
       "0",
       {"\x1b", "0"},
       {}},
      {"\x1bO\x1b", {"\x1b", "O"}, {"\x1b"}},
      {"\x1bO", {}, {"\x1b", "O"}},
      {"\x1b", {}, {"\x1b"}},
      {"\x1b[12;1R", {}, {}},
  };
  return cases;
}

TEST(KeyDecoderTest, CallerSequencesAreOneKeyAndEscapeIsNeverAlt) {
  for (const Case& c : CallerCases()) {
    KeyDecoder d(KeyDecoder::Source::kCaller);
    d.Feed(c.input, 1000);
    EXPECT_EQ(Show(Drain(d, 1000)), Show(c.at_once)) << Visible(c.input);
    EXPECT_EQ(Show(Drain(d, 1000 + KeyDecoder::kCallerEscapeTimeoutMs)), Show(c.after_pause))
        << Visible(c.input);

    KeyDecoder bytewise(KeyDecoder::Source::kCaller);
    std::vector<std::string> keys;
    for (char b : c.input) {
      bytewise.Feed(std::string(1, b), 1000);
      for (const std::string& k : Drain(bytewise, 1000)) keys.push_back(k);
    }
    for (const std::string& k : Drain(bytewise, 1000 + KeyDecoder::kCallerEscapeTimeoutMs)) {
      keys.push_back(k);
    }
    std::vector<std::string> want = c.at_once;
    want.insert(want.end(), c.after_pause.begin(), c.after_pause.end());
    EXPECT_EQ(Show(keys), Show(want)) << "one byte at a time: " << Visible(c.input);
  }
}

TEST(KeyDecoderTest, CallerEscapeWaitsLongerForTheRestOfASequence) {
  // The bytes of one key may cross the network in two pieces.
  const std::int64_t gap = KeyDecoder::kEscapeTimeoutMs + 50;
  ASSERT_LT(gap, KeyDecoder::kCallerEscapeTimeoutMs);
  KeyDecoder d(KeyDecoder::Source::kCaller);
  d.Feed("\x1b", 0);
  EXPECT_EQ(d.Deadline(), KeyDecoder::kCallerEscapeTimeoutMs);
  EXPECT_EQ(d.Next(gap), "");
  d.Feed("[A", gap);
  EXPECT_EQ(Show(Drain(d, gap)), Show({Ext(scan::kUp)}));
}

TEST(KeyDecoderTest, AltLetterScanCodes) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  const std::uint8_t codes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (std::size_t i = 0; i < letters.size(); ++i) {
    EXPECT_EQ(scan::AltLetter(letters[i]), codes[i]) << letters[i];
    EXPECT_EQ(scan::AltLetter(static_cast<char>(letters[i] - 'A' + 'a')), codes[i]) << letters[i];
  }
  for (char c : std::string("1[@`{ \0\x7f", 8)) EXPECT_EQ(scan::AltLetter(c), 0) << int{c};
  EXPECT_EQ(scan::FunctionKeyOfDigit('1'), scan::kF1);
  EXPECT_EQ(scan::FunctionKeyOfDigit('9'), scan::kF9);
  EXPECT_EQ(scan::FunctionKeyOfDigit('0'), scan::kF10);
  EXPECT_EQ(scan::FunctionKeyOfDigit('a'), 0);
}

}  // namespace
}  // namespace gatehouse
