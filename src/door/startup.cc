#include "door/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/errors.h"
#include "console/caller_port.h"
#include "console/watch.h"
#include "door/sysop_log.h"
#include "dropfile/getsys.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "dropfile/users_sys.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/clreol.h"
#include "screen/console_services.h"
#include "screen/display.h"
#include "screen/status.h"

namespace gatehouse {

namespace {

// The configuration file stays open from start-up until the application
// closes it (a board may hold it too, so it is opened for reading only).
int g_config_fd = -1;

// Four for every board, two more for GTUSER.BBS, and the character set.
constexpr int kConfigLines = 7;

PcScreen& LocalScreen() { return Plat().console().Screen(); }

// The big "ERROR!" banner with one line under it, on the local screen only.
void ErrorBanner(std::string_view message) {
  PcScreen& screen = LocalScreen();
  screen.ClearWindow();
  screen.Write("\a");
  BigText("ERROR!", "#", 8, 20, PackAttr(31, 4));
  screen.SetCursor(20, 20);
  screen.Write(message);
}

[[noreturn]] void EndProgram() {
  CloseConfigFile();
  throw ProgramEnd{};
}

void CheckDosVersion() {
  int major = 0;
  int minor = 0;
  DosVersion(major, minor);
  if (major >= 3) return;
  PcScreen& screen = LocalScreen();
  screen.Write("\a");
  screen.ClearWindow();
  screen.Write("\r\nThis program requires the use of DOS 3.x and above!!\r\n");
  screen.Write("\a");
  Delay(3);
  throw CallEnd{CallEndReason::kOldDos};
}

void SetConstantsAndClocks() {
  DoorSession& s = Session();
  s.TimeAdjust = 0;
  s.CrLf = "\r\n";
  s.EscChar = "\x1b";
  s.SpaceChar = " ";
  s.BackspaceChar = "\b";
  const DateTime now = Plat().clock().Now();
  s.DoorStartMinute = now.hour * 60 + now.minute;
  s.LastKeyTime = DoorSecondsNow();
  s.CursorRow = 1;
  s.CursorCol = 1;
}

// The number formed by the leading digits of `text`.
int LeadingDigits(std::string_view text) {
  int n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The command tail as the door reads it: upper case, leading blanks removed.
std::string FoldedTail(const std::string& command_tail) {
  std::string tail = UpperCase(command_tail);
  const std::size_t first = tail.find_first_not_of(' ');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  return tail;
}

// Whether `word` stands alone among the blank-separated words of `tail`.
bool HasWord(std::string_view tail, std::string_view word) {
  for (std::size_t at = tail.find(word); at != std::string_view::npos;
       at = tail.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    if ((at == 0 || tail[at - 1] == ' ') && (end == tail.size() || tail[end] == ' ')) return true;
  }
  return false;
}

// The caller's character set, when a word of the command line or a line of
// the configuration names it: "UTF8" or "CP437". CP437 wins over UTF8.
void TakeCharset(bool cp437, bool utf8) {
  DoorSession& s = Session();
  if (!cp437 && !utf8) return;
  s.CharsetGiven = 1;
  s.Utf8On = cp437 ? 0 : 1;
}

// The command tail with the character-set words blanked: they name no
// port's interrupt number.
std::string WithoutCharsetWords(std::string tail) {
  std::size_t at = 0;
  while (at < tail.size()) {
    const std::size_t end = std::min(tail.find(' ', at), tail.size());
    const std::string_view word = std::string_view(tail).substr(at, end - at);
    if (word == "/UTF8" || word == "/CP437") tail.replace(at, end - at, end - at, ' ');
    at = end + 1;
  }
  return tail;
}

// IrqNumber, UseFossil, CommandLine and the character-set words from
// CommandTail.
void ReadCommandTail() {
  DoorSession& s = Session();
  TakeCharset(HasWord(s.CommandTail, "/CP437"), HasWord(s.CommandTail, "/UTF8"));
  const std::string tail = WithoutCharsetWords(s.CommandTail);
  if (tail.find_first_of("/*") != std::string::npos) {
    if (tail.find("%IRQ%") != std::string::npos) {
      const char* irq = std::getenv("IRQ");
      s.IrqNumber = irq == nullptr ? 0 : ToInt(irq);
    } else {
      const std::size_t slash = tail.find('/');
      const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
      s.IrqNumber = LeadingDigits(std::string_view(tail).substr(std::min(from, tail.size()), 2));
    }
  }
  if (tail.find("/FD") != std::string::npos) s.UseFossil = 1;
  s.CommandLine = s.CommandTail.substr(0, s.CommandTail.find(' '));
}

void SetLocalSession() {
  DoorSession& s = Session();
  s.UserName = s.FirstName = "SysOp";
  s.StartTimeLeft = 999;
  s.TimesOn = 1;
  s.BbsSoftware = "Local";
  s.ComPort = 1;
  s.NodeNumber = 1;
  s.LocalMode = 1;
  s.LocalDisplay = s.AnsiOn = s.ColorOn = -1;
  s.LogonTime = TimeNowHhMm();
  s.LogonMinute = HhMmToMinutes(s.LogonTime);
  const std::string today = TodayMmDdYy();  // MM-DD-YY
  s.LastCallDate = today.substr(0, 2) + today.substr(3, 2) + today.substr(6, 2);
  s.BaudRate = s.PortSpeed = "LOCAL";
}

// Opens and reads the configuration file named by CommandLine; the file is
// left open. Missing: DoorError 53; fewer than four lines: DoorError 62.
DropLines ReadConfiguration() {
  DoorSession& s = Session();
  CloseConfigFile();
  const std::string path = ResolveDosPath(TrimBlanks(s.CommandLine));
  g_config_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (g_config_fd < 0) ThrowErrno(errno);
  DropLines config(g_config_fd, kConfigLines, /*trim=*/true, 0);
  if (config.count() < 4) throw DoorError{err::kInputPastEnd, 0};
  s.DropFilePath = ExpandDropPathVariables(UpperCase(config[1]));
  s.BbsSoftware = config[2];
  s.SysopFirstName = config[3];
  s.SysopLastName = config[4];
  s.SysopName = s.SysopFirstName + " " + s.SysopLastName;
  // A line after the fourth that reads UTF8 or CP437 names the callers'
  // character set, unless the command line did.
  if (s.CharsetGiven == 0) {
    bool cp437 = false;
    bool utf8 = false;
    for (int n = 5; n <= config.count(); ++n) {
      cp437 = cp437 || UpperCase(config[n]) == "CP437";
      utf8 = utf8 || UpperCase(config[n]) == "UTF8";
    }
    TakeCharset(cp437, utf8);
  }
  return config;
}

// How start-up recognises a drop file by the end of its path.
enum class Match { kEndsWith, kLastTwelveContain };

struct FormatName {
  Match how;
  std::string_view text;
  DropFormat format;
};

// Tested in this order; the first that holds decides.
constexpr std::array<FormatName, 11> kFormatNames = {{
    {Match::kEndsWith, "PCBOARD.SYS", kPcboardSys},
    {Match::kEndsWith, "USERS.SYS", kUsersSys},
    {Match::kEndsWith, "DOOR.SYS", kDoorSys},
    {Match::kEndsWith, "CALLINFO.BBS", kCallinfoBbs},
    {Match::kEndsWith, "CHAIN.TXT", kChainTxt},
    {Match::kLastTwelveContain, "DORINFO", kDorinfoDef},
    {Match::kEndsWith, "SFDOORS.DAT", kSfdoorsDat},
    {Match::kEndsWith, "USERINFO.DAT", kUserinfoDat},
    {Match::kEndsWith, "GTUSER.BBS", kGtuserBbs},
    {Match::kEndsWith, "TRIBBS.SYS", kTribbsSys},
    {Match::kEndsWith, "DOOR32.SYS", kDoor32Sys},
}};

bool Matches(const FormatName& f, std::string_view path) {
  if (f.how == Match::kEndsWith) return path.ends_with(f.text);
  const std::string_view last12 = path.size() > 12 ? path.substr(path.size() - 12) : path;
  return last12.find(f.text) != std::string_view::npos;
}

[[noreturn]] void UnknownDropFile() {
  LocalScreen().Write(
      "\a\r\n"
      "Configuration error!  You must specify the path to one of the following:\r\n"
      "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
      "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS or TRIBBS.SYS\r\n");
  Delay(3);
  EndProgram();
}

void ReadDropFileNamedInConfig(const DropLines& config) {
  DoorSession& s = Session();
  for (const FormatName& f : kFormatNames) {
    if (!Matches(f, s.DropFilePath)) continue;
    if (f.format == kUserinfoDat) {
      // USERINFO.DAT overrides part of the DOOR.SYS the board wrote beside it.
      s.SavedDropPath = s.DropFilePath;
      s.DropFilePath = s.DropFilePath.substr(0, s.DropFilePath.size() - 12) + "DOOR.SYS";
      ReadDropFileAtStartup(kDoorSys);
      s.DropFilePath = s.SavedDropPath;
    } else if (f.format == kGtuserBbs) {
      // GTUSER.BBS names neither port nor node: the configuration does.
      if (config.count() >= 5) s.ComPort = ToInt(config[5]);
      if (config.count() >= 6) s.NodeNumber = ToInt(config[6]);
      if (s.ComPort < 1) s.ComPort = 1;
      if (s.NodeNumber < 1) s.NodeNumber = 1;
    }
    ReadDropFileAtStartup(f.format);
    return;
  }
  UnknownDropFile();
}

void DeriveFields() {
  DoorSession& s = Session();
  const std::size_t blank = s.UserName.find(' ');
  if (s.FirstName.empty() && blank != std::string::npos) s.FirstName = s.UserName.substr(0, blank);
  s.LocalMode = s.BaudRate == "LOCAL" ? 1 : 0;
  // With /FD the board has handed the caller over on standard input/output,
  // whatever its drop file says about the port: a board that runs its
  // doors that way often writes COM0 or "LOCAL" for every call.
  if (s.UseFossil == 1 && s.DropFileType != kNoDropFile) s.LocalMode = 0;
}

}  // namespace

void DoorStartup(const std::string& command_tail) {
  DoorSession& s = Session();
  // Known from the first step on: a shutdown for too old a DOS already
  // tells a LOCAL session from a call.
  s.CommandTail = FoldedTail(command_tail);
  CheckDosVersion();
  SetConstantsAndClocks();
  ReadCommandTail();
  if (s.CommandTail.find("LOCAL") != std::string::npos) {
    SetLocalSession();
  } else {
    if (TrimBlanks(s.CommandLine).empty()) {
      ErrorBanner("No Configuration file has been specified!");
      Delay(3);
      EndProgram();
    }
    const DropLines config = ReadConfiguration();
    ReadDropFileNamedInConfig(config);
  }
  DeriveFields();
  // The cursor stays at the top left where the clocks were set; the status
  // bar shows it on the local screen.
  DoorStatusLine();
  if (s.LocalMode == 1) return;
  try {
    OpenCallerPort();
  } catch (const CallEnd&) {
    if (CallerOnDoor32Socket()) {
      SysopLog("DOOR32.SYS", "line 2 names " + std::to_string(s.CommHandle) +
                                 ", which is no socket the door holds: the call cannot go on");
    }
    throw;
  }
  if (s.Utf8On == 1) SerialSetUtf8(true);
  SetCarrierLossHandler(DoorCarrierLost);
  EnableCarrierLossEvent(true);
}

void ReadDropFileAtStartup(DropFormat format) {
  try {
    ReadDropFile(format);
  } catch (const DropFileUnreadable&) {
    PcScreen& screen = LocalScreen();
    screen.ClearWindow();
    screen.Write("\a");
    screen.SetAttr(static_cast<std::uint8_t>(PackAttr(12, 0)));
    screen.SetCursor(19, 20);
    screen.Write("Error reading System File!!");
    DelayOrLocalKey(4);
    throw;
  } catch (const PcbSysUnreadable&) {
    PcScreen& screen = LocalScreen();
    screen.Write("\a");
    screen.Write("Error reading PCBOARD.SYS");
    DelayOrLocalKey(4);
    throw;
  }
}

void CloseConfigFile() {
  if (g_config_fd >= 0) ::close(g_config_fd);
  g_config_fd = -1;
}

std::string ExpandDropPathVariables(const std::string& path) {
  static constexpr std::array<std::string_view, 4> kNames = {"PCBDRIVE", "PCBDIR", "PCBNODE",
                                                             "WCNODEID"};
  std::string out = path;
  for (std::string_view name : kNames) {
    const std::string ref = "%" + std::string(name) + "%";
    const std::size_t at = out.find(ref);
    if (at == std::string::npos) continue;
    const char* value = std::getenv(std::string(name).c_str());
    out.replace(at, ref.size(), value == nullptr ? "" : value);
  }
  return out;
}

}  // namespace gatehouse
