// The terminal model that screen checks rely on: the two terminals differ
// exactly where today's callers' terminals differ.
#include "e2e/terminal_model.h"

#include <gtest/gtest.h>

#include <string>

namespace gatehouse::e2e {
namespace {

using namespace std::string_literals;

TEST(TerminalModel, TheTwoTerminalsDifferWhereCallersTerminalsDo) {
  SKIP_WITHOUT_TERMINAL_MODEL();
  struct Case {
    const char* what;
    std::string bytes;
    int xterm_row, xterm_col;  // where the cursor ends up
    int bbs_row, bbs_col;
  };
  const Case cases[] = {
      {"ESC[2J homes only a BBS terminal", "one\r\ntwo\x1b[2J", 2, 4, 1, 1},
      {"a form feed is a line feed on xterm, nothing on a BBS terminal", "ab\f", 2, 3, 1, 3},
      {"the last column wraps at once on a BBS terminal", std::string(80, 'x'), 1, 80, 2, 1},
  };
  for (const Case& c : cases) {
    const TerminalScreen xterm = ScreenOf(c.bytes, TerminalType::kXterm);
    const TerminalScreen bbs = ScreenOf(c.bytes, TerminalType::kAnsiBbs);
    EXPECT_EQ(xterm.rows, 24) << c.what;
    EXPECT_EQ(bbs.rows, 25) << c.what;
    EXPECT_EQ(xterm.cursor_row * 100 + xterm.cursor_col, c.xterm_row * 100 + c.xterm_col)
        << c.what << "\n"
        << xterm.Dump();
    EXPECT_EQ(bbs.cursor_row * 100 + bbs.cursor_col, c.bbs_row * 100 + c.bbs_col) << c.what << "\n"
                                                                                  << bbs.Dump();
  }
}

TEST(TerminalModel, ScreensAtOffsetsAndCodePage437Rows) {
  SKIP_WITHOUT_TERMINAL_MODEL();
  // Box-drawing bytes come back as the same bytes; NUL shows nothing.
  const std::string bytes = "\x1b[2;3f\xC9\xCD\xBB\0x"s + "\x1b[1;37;40m\x1b[2J\x1b[H" + "after";
  const std::size_t cleared = bytes.find("after");
  for (TerminalType type : kCallerTerminals) {
    const auto screens = ScreensAt(bytes, type, {cleared, bytes.size()});
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0].RowOf("\xC9\xCD\xBBx"), 0) << "the cleared screen";
    EXPECT_TRUE(screens[0].Blank()) << TerminalName(type) << screens[0].Dump();
    EXPECT_EQ(screens[1].lines[0], "after") << TerminalName(type);
    EXPECT_EQ(screens[1].cursor_col, 6);
  }
  const TerminalScreen before =
      ScreenOf(bytes.substr(0, bytes.find("\x1b[1;37")), TerminalType::kXterm);
  EXPECT_EQ(before.lines[1], "  \xC9\xCD\xBBx");
}

TEST(TerminalModel, Utf8Streams) {
  SKIP_WITHOUT_TERMINAL_MODEL();
  const TerminalScreen s =
      ScreenOf("\xE2\x95\x94\xE2\x95\x90 ok", TerminalType::kXterm, StreamEncoding::kUtf8);
  EXPECT_EQ(s.lines[0], "\xE2\x95\x94\xE2\x95\x90 ok");
  EXPECT_EQ(s.cursor_col, 6);
}

}  // namespace
}  // namespace gatehouse::e2e
