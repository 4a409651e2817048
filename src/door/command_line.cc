#include "door/command_line.h"

#include <cstdlib>

#include "base/text.h"
#include "dropfile/textfile.h"

namespace gatehouse {

namespace {

// The door's own words, upper case. One line per word.
struct Word {
  std::string_view name;
  void (*apply)(DoorArguments&);
};

constexpr Word kWords[] = {
    {"LOCAL", [](DoorArguments& a) { a.local = true; }},
    {"/FD", [](DoorArguments& a) { a.fossil = true; }},
    {"--HELP", [](DoorArguments& a) { a.action = DoorAction::kHelp; }},
    {"-H", [](DoorArguments& a) { a.action = DoorAction::kHelp; }},
    {"--VERSION", [](DoorArguments& a) { a.action = DoorAction::kVersion; }},
    {"--CHECK", [](DoorArguments& a) { a.action = DoorAction::kCheck; }},
    {"/UTF8", [](DoorArguments& a) { a.utf8 = true; }},
    {"/CP437", [](DoorArguments& a) { a.cp437 = true; }},
    {"/CONSOLE", [](DoorArguments& a) { a.console = true; }},
    {"--WHO", [](DoorArguments& a) { a.action = DoorAction::kWho; }},
    {"--ATTACH", [](DoorArguments& a) { a.action = DoorAction::kAttach; }},
};

const Word* FindWord(std::string_view upper) {
  for (const Word& w : kWords) {
    if (w.name == upper) return &w;
  }
  return nullptr;
}

// The port words: "/" with the interrupt's digits, "*", and "%IRQ%" alone or
// after a "/" or "*".
bool IsPortWord(std::string_view upper) {
  if (upper == "*" || upper == "%IRQ%" || upper == "/%IRQ%" || upper == "*%IRQ%") return true;
  if (upper.size() < 2 || upper[0] != '/') return false;
  for (char c : upper.substr(1)) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The number formed by the leading digits of the (at most two) characters
// after a word's "/".
int SlashDigits(std::string_view upper) {
  int n = 0;
  for (char c : upper.substr(1, 2)) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Keeps the action asked for first among --help, --version and --check,
// with help winning over both: a sysop who asks for help gets it.
void Apply(const Word& word, DoorArguments& args) {
  const DoorAction before = args.action;
  word.apply(args);
  if (before == DoorAction::kHelp) args.action = before;
  if (before == DoorAction::kVersion && args.action == DoorAction::kCheck) args.action = before;
}

}  // namespace

DoorArguments ParseDoorArguments(const std::vector<std::string>& words) {
  DoorArguments args;
  bool port_marker = false;  // a word starting with "/" or "*"
  bool irq_from_env = false;
  bool slash_seen = false;
  int slash_irq = 0;
  for (const std::string& word : words) {
    if (word.empty()) continue;
    const std::string upper = UpperCase(word);
    if (const Word* known = FindWord(upper)) {
      Apply(*known, args);
      // Of the door's own words only /FD speaks of the port.
      if (upper == "/FD" && !slash_seen) {
        slash_seen = true;
        slash_irq = SlashDigits(upper);
      }
      if (upper == "/FD") port_marker = true;
    } else if (IsPortWord(upper)) {
      if (upper[0] == '/' || upper[0] == '*') port_marker = true;
      if (upper.find("%IRQ%") != std::string::npos) irq_from_env = true;
      if (upper[0] == '/' && !slash_seen) {
        slash_seen = true;
        slash_irq = SlashDigits(upper);
      }
    } else if (args.config_path.empty()) {
      args.config_path = word;
    } else {
      args.unknown.push_back(word);
    }
  }
  if (port_marker) {
    if (irq_from_env) {
      const char* irq = std::getenv("IRQ");
      args.irq = irq == nullptr ? 0 : ToInt(irq);
    } else {
      args.irq = slash_irq;
    }
  }
  return args;
}

std::vector<std::string> SplitCommandTail(std::string_view tail) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < tail.size()) {
    const std::size_t start = tail.find_first_not_of(' ', at);
    if (start == std::string_view::npos) break;
    const std::size_t end = tail.find(' ', start);
    words.emplace_back(tail.substr(start, end == std::string_view::npos ? end : end - start));
    at = end == std::string_view::npos ? tail.size() : end;
  }
  return words;
}

std::string DoorUsage() {
  return R"(Usage: qlist CONFIG /FD          a call: the caller on standard input/output
       qlist CONFIG /PORT        a call: the caller on the drop file's serial
                                 port (/dev/ttyS<n-1>, or $GATEHOUSE_COM<n>),
                                 or on the telnet socket a DOOR32.SYS names;
                                 /PORT is the port's interrupt (/4), or /%IRQ%
       ... /UTF8 or /CP437       the caller's terminal takes UTF-8 or code
                                 page 437 (else the door asks it)
       qlist CONFIG /PORT /CONSOLE
                                 the same, this terminal the sysop's console
       qlist LOCAL               a session at the console, no caller
       qlist --check CONFIG [/FD]
                                 read the configuration and the drop file as a
                                 call would, say what was found and every
                                 problem; writes nothing
       qlist --who               the calls running now
       qlist --attach [NODE]     the sysop's console of the call on NODE (of the
                                 only call when left out), live; Ctrl-] detaches
       qlist --help | --version

CONFIG is the door's configuration file: four lines (the drop file's path,
with %PCBDRIVE% %PCBDIR% %PCBNODE% %WCNODEID% expanded; the board's name;
the sysop's first name; the sysop's last name), two more for GTUSER.BBS
(COM port, node). Words are matched without regard to case.

A call runs in the door's folder: the list BBSLIST.TXT, the error log
GHOUSE.ERR and the sysop's log QLIST.LOG (one line per call and per problem)
are in the current directory. When QLIST.LOG cannot be written, its lines
go to standard error unless that is the caller's connection. After a board
is added, the list is sorted by the QSORT beside qlist, else the one on the
PATH.

Exit codes: a call always ends with 0, as boards expect. --check: 0 when a
call would start with nothing amiss, 1 when it found a problem. 2: the
command line was not understood (--check without CONFIG, an unknown
--option).
)";
}

}  // namespace gatehouse
