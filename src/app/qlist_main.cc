// qlist: the Quartermoon BBS List Manager, started by a board for a caller.
//
//   qlist CONFIG /FD    the caller on standard input/output
//   qlist CONFIG /4     the caller on the serial port of the drop file
//   qlist LOCAL         the sysop at the console
//
// Every way out returns 0 to the board.
#include <unistd.h>

#include <string>

#include "app/qlist.h"
#include "platform/real_platform.h"

namespace {

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The sysop's screen is the door's own terminal in a LOCAL session, and with
// a direct port when standard input is a terminal. With /FD standard
// input/output belong to the caller, whose keys must never become the
// sysop's, even when "LOCAL" turns up elsewhere in the tail (a folder named
// local in the configuration's path).
bool ConsoleOnTerminal(const std::string& tail) {
  const std::string upper = UpperCase(tail);
  if (upper.find("/FD") != std::string::npos) return false;
  return upper.find("LOCAL") != std::string::npos || ::isatty(0) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::string tail = CommandTail(argc, argv);
    gatehouse::InstallSignalHandlers();
    gatehouse::RealPlatform platform({.console_on_terminal = ConsoleOnTerminal(tail)});
    gatehouse::SetPlatform(&platform);
    qlist::RunQlist(tail);
    gatehouse::SetPlatform(nullptr);
  } catch (...) {
  }
  return 0;
}
