// What an ANSI colour caller receives from the door, built from the output
// rules (positioned prints, colour sequences, clears, the pause prompts, the
// menu and legend boxes), so that end-to-end tests compare whole byte
// strings instead of looking for fragments. Also the DOOR.SYS a board
// writes for such a caller.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/text_lines.h"

namespace gatehouse::e2e::ansi {

// The colour sequence of PC colour `fore` on black.
inline std::string Colour(int fore) {
  static const char* const kParts[16] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;",
                                         "[0;33;", "[0;37;", "[1;30;", "[1;34;", "[1;32;", "[1;36;",
                                         "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  const char* part = fore >= 0 && fore < 16 ? kParts[fore] : kParts[15];
  return std::string("\x1b") + part + "40m";
}

// The blinking form of bright colour `fore`: its sequence, then the same
// with 5 as the first parameter.
inline std::string BlinkingBright(int fore) {
  const std::string seq = Colour(fore);
  return seq + "\x1b[5" + seq.substr(3);
}

inline const std::string kReset = "\x1b[0m";
// The caller's clear: white on black, clear, cursor home.
inline const std::string kCls = "\x1b[1;37;40m\x1b[2J\x1b[H";
inline const std::string kCrLf = "\r\n";

// One print placed at (`row`, `col`) in `fore` on black, colour codes off.
inline std::string At(int row, int col, int fore, std::string_view text) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "f" + Colour(fore) +
         std::string(text) + kReset;
}

// The column at which a visible text of `length` characters is centred.
inline int CentreColumn(std::size_t length) {
  const int pad = 80 - static_cast<int>(length);
  return pad > 1 ? pad / 2 : 1;
}

// Clearing row 23 from column 1: the caller's cursor placed, the erase, the
// cursor placed again.
inline std::string ClearRow23() {
  return At(23, 1, 0, "") + "\x1b[1;37;40m\x1b[0K" + At(23, 1, 0, "");
}

// " Press (ENTER) to Continue " in light red on row 23, ENTER blinking white,
// then the empty prompt of the one-key input where the text ends.
inline std::string PressEnterPrompt() {
  const std::string visible = " Press (ENTER) to Continue ";
  const int col = CentreColumn(visible.size());
  return ClearRow23() + "\x1b[23;" + std::to_string(col) + "f" + Colour(12) + " Press (" + kReset +
         BlinkingBright(15) + "ENTER" + kReset + Colour(12) + ") to Continue " + kReset +
         At(23, col + static_cast<int>(visible.size()), 11, "");
}

// The whole pause: the prompt, then (after the key, which is not echoed)
// row 23 cleared again.
inline std::string PressEnter() { return PressEnterPrompt() + ClearRow23(); }

// The prompt between pages of the list: it clears row 23 first only when
// the text stands above it.
inline std::string PressEnterOrExitPrompt() {
  const std::string visible = " Press (ENTER) to Continue or (E) to Exit ";
  const int col = CentreColumn(visible.size());
  return ClearRow23() + "\x1b[23;" + std::to_string(col) + "f" + Colour(12) + " Press (" + kReset +
         BlinkingBright(15) + "ENTER" + kReset + Colour(12) + ") to Continue or (" + kReset +
         BlinkingBright(15) + "E" + kReset + Colour(12) + ") to Exit " + kReset +
         At(23, col + static_cast<int>(visible.size()), 11, "");
}

// A box of ten lines as the menu and the codes legend draw it: 38-character
// inner lines between double bars, the top corner 3 blanks in, every other
// line 12, CR LF after each line and one more at the end.
inline std::string Box(const std::vector<std::string>& inner) {
  const std::string indent(12, ' ');
  std::string text = "   \xC9" + std::string(38, '\xCD') + "\xBB\r\n";
  auto framed = [&](const std::string& s) { text += indent + "\xBA" + s + "\xBA\r\n"; };
  framed(inner[0]);
  text += indent + "\xC7" + std::string(38, '\xC4') + "\xB6\r\n";
  for (std::size_t i = 1; i < inner.size(); ++i) framed(inner[i]);
  text += indent + "\xC8" + std::string(38, '\xCD') + "\xBC\r\n\r\n";
  return text;
}

inline std::string MenuBox() {
  return Box({"      Choose Option Wanted            ", "  [A]dd a BBS to List                 ",
              "  [G]et A List By Area Of Interest!   ", "  [L]ook For BBS's in ONE State       ",
              "  [Q]uit Back To The BBS              ", "  [S]how BBS's In ONE Area Code       ",
              "  [V]iew The Full BBS List            "});
}

inline std::string LegendBox() {
  return Box({"  Codes For Search Options :          ", "  @ Adult              *  Pagan       ",
              "  + Christian          $  Pay BBS     ", "  = Echomail/Net       %  Roleplaying ",
              "  & GIFs               >  Sound/Midi  ", "  ! High Speed (9600+) ?  Unix        ",
              "  ~ MAC Files          #  Windows     "});
}

// The menu after a cleared screen: the box in brown from row 2, column 10,
// its new line, and the empty prompt of the one-key input on row 3.
inline std::string Menu() { return At(2, 10, 6, MenuBox()) + kCrLf + At(3, 1, 0, ""); }

// A search's prompt over the menu, in brown from row 12, column 10, its new
// line, and the empty prompt of its input on row 13.
inline std::string SearchPrompt(std::string_view text) {
  return At(12, 10, 6, text) + kCrLf + At(13, 1, 0, "");
}

// The goodbye of a call that quits from the menu: cleared screen, the two
// centred lines with the title in light red and the board program in light
// magenta, a closing blank.
inline std::string Goodbye(std::string_view board) {
  const std::string title = "Quartermoon BBS List Manager";
  const std::string first = "Thank you for using " + title;
  const std::string second = "Please wait while " + std::string(board) + " reloads.";
  const int second_col = CentreColumn(second.size());
  return kCls + kCrLf + "\x1b[2;" + std::to_string(CentreColumn(first.size())) + "f" + Colour(14) +
         "Thank you for using " + kReset + Colour(12) + title + kReset + Colour(14) + kReset +
         kCrLf + kCrLf + "\x1b[4;" + std::to_string(second_col) + "f" + Colour(11) +
         "Please wait while " + kReset + Colour(13) + std::string(board) + kReset + Colour(11) +
         " reloads." + kReset + At(4, second_col + static_cast<int>(second.size()), 15, " ") +
         kCrLf;
}

}  // namespace gatehouse::e2e::ansi

namespace gatehouse::e2e {

using gatehouse::testing::CrLfLines;
using gatehouse::testing::Joined;

// A DOOR.SYS as a Linux board writes it for an ANSI caller on COM port
// `com_port`: LF line ends, 52 lines, 126 minutes left.
inline std::string AnsiCallerDoorSys(int com_port = 1) {
  // clang-format off
  const std::vector<std::string> lines = {
      "COM" + std::to_string(com_port) + ":", "19200", "8", "3", "19200", "Y", "N", "Y", "Y",
      "JOHN Q SMITH", "SPRINGFIELD, MA", "413-555-0100", "413-555-0101", "SECRET", "110", "42",
      "03/14/88", "7560", "126", "GR", "24", "N", "1,2,3", "2", "12/31/99", "17", "Z", "5", "9",
      "120", "2048", "01/01/70", "C:\\PCB", "C:\\PCB\\GEN", "Pat Sysop", "JQS", "00:00", "Y", "N",
      "N", "7", "0", "03/10/88", "09:15", "08:00", "10", "1", "100", "900", "a comment", "3", "12"};
  // clang-format on
  return Joined(lines, "\n");
}

}  // namespace gatehouse::e2e
