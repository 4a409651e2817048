// What a caller sees: the bytes the door sent, played on a model of the
// caller's terminal (terminal_model.py, over python3-pyte), and the screen
// read back as rows of text.
//
// Two terminals stand for today's callers: an xterm-type 80x24 screen (SSH
// and Linux telnet clients, tmux: ESC[2J does not move the cursor, a form
// feed is a line feed) and an ANSI-BBS 80x25 screen (SyncTERM-style: ESC[2J
// homes the cursor, a form feed does nothing, writing the last column wraps
// at once).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace gatehouse::e2e {

enum class TerminalType { kXterm, kAnsiBbs };
inline constexpr TerminalType kCallerTerminals[] = {TerminalType::kXterm, TerminalType::kAnsiBbs};

// "xterm 80x24" or "ANSI-BBS 80x25", for test names and messages.
std::string TerminalName(TerminalType type);

// How the bytes are read, and how the rows are given back.
enum class StreamEncoding { kCp437, kUtf8 };

struct TerminalScreen {
  int rows = 0;
  int cols = 0;
  int cursor_row = 0;  // 1-based
  int cursor_col = 0;  // 1-based
  // Each row of the screen, trailing blanks removed.
  std::vector<std::string> lines;

  // The first row (1-based) holding `text`, 0 when no row does.
  int RowOf(std::string_view text) const;
  bool Shows(std::string_view text) const { return RowOf(text) != 0; }
  // True when no row holds anything but blanks.
  bool Blank() const;
  // The rows numbered, and the cursor, for failure messages.
  std::string Dump() const;
};

// An empty text when the model can run here; otherwise why not (python3-pyte
// missing), for GTEST_SKIP.
std::string TerminalModelMissing();

// The screens after the first `offsets[i]` bytes of `bytes` (rising offsets,
// each at most bytes.size()). Throws std::runtime_error when the model fails.
std::vector<TerminalScreen> ScreensAt(std::string_view bytes, TerminalType type,
                                      const std::vector<std::size_t>& offsets,
                                      StreamEncoding encoding = StreamEncoding::kCp437);

// The screen after all of `bytes`.
TerminalScreen ScreenOf(std::string_view bytes, TerminalType type,
                        StreamEncoding encoding = StreamEncoding::kCp437);

// Every offset just past an occurrence of `needle` in `bytes`, in order.
std::vector<std::size_t> OffsetsAfter(std::string_view bytes, std::string_view needle);

}  // namespace gatehouse::e2e

// Skips the current test, with the reason, where the terminal model cannot run.
#define SKIP_WITHOUT_TERMINAL_MODEL()                                                     \
  do {                                                                                    \
    if (const std::string why = ::gatehouse::e2e::TerminalModelMissing(); !why.empty()) { \
      GTEST_SKIP() << why;                                                                \
    }                                                                                     \
  } while (0)
