#include "app/box.h"

namespace qlist {

namespace {

constexpr std::string_view kIndent = "            ";  // 12 blanks

std::string Rule(char left, char fill, char right) {
  std::string line(kIndent);
  line += left;
  line.append(38, fill);
  line += right;
  return line;
}

}  // namespace

std::string BoxText(const std::array<std::string_view, 7>& inner) {
  std::string text;
  auto line = [&text](std::string_view s) {
    text += s;
    text += "\r\n";
  };
  auto framed = [&line](std::string_view s) {
    line(std::string(kIndent) + '\xBA' + std::string(s) + '\xBA');
  };
  line("   \xC9" + std::string(38, '\xCD') + "\xBB");
  framed(inner[0]);
  line(Rule('\xC7', '\xC4', '\xB6'));
  for (std::size_t i = 1; i < inner.size(); ++i) framed(inner[i]);
  line(Rule('\xC8', '\xCD', '\xBC'));
  text += "\r\n";
  return text;
}

const std::string& MenuText() {
  static const std::string text = BoxText({
      "      Choose Option Wanted            ",
      "  [A]dd a BBS to List                 ",
      "  [G]et A List By Area Of Interest!   ",
      "  [L]ook For BBS's in ONE State       ",
      "  [Q]uit Back To The BBS              ",
      "  [S]how BBS's In ONE Area Code       ",
      "  [V]iew The Full BBS List            ",
  });
  return text;
}

const std::string& LegendText() {
  static const std::string text = BoxText({
      "  Codes For Search Options :          ",
      "  @ Adult              *  Pagan       ",
      "  + Christian          $  Pay BBS     ",
      "  = Echomail/Net       %  Roleplaying ",
      "  & GIFs               >  Sound/Midi  ",
      "  ! High Speed (9600+) ?  Unix        ",
      "  ~ MAC Files          #  Windows     ",
  });
  return text;
}

}  // namespace qlist
