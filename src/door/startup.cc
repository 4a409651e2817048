#include "door/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include "base/errors.h"
#include "console/caller_port.h"
#include "console/watch.h"
#include "door/command_line.h"
#include "door/sysop_log.h"
#include "dropfile/getsys.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "dropfile/users_sys.h"
#include "platform/dos_path.h"
#include "platform/fd.h"
#include "platform/platform.h"
#include "platform/serial.h"
#include "screen/attributes.h"
#include "screen/big_text.h"
#include "screen/clreol.h"
#include "screen/delay.h"
#include "screen/display.h"
#include "screen/dos_version.h"
#include "screen/status.h"

namespace gatehouse {

std::string ConfigFilePath() {
  const DoorSession& s = Session();
  const std::string given = TrimBlanks(s.ConfigPath.empty() ? s.CommandLine : s.ConfigPath);
  if (given.empty() || ::access(given.c_str(), F_OK) == 0) return given;
  const std::string found = ResolveDosPath(UpperCase(given));
  return ::access(found.c_str(), F_OK) == 0 ? found : given;
}

namespace {

// Four for every board, two more for GTUSER.BBS, and the character set.
constexpr int kConfigLines = 7;

PcScreen& LocalScreen() { return Plat().console().Screen(); }

// The big "ERROR!" banner with one line under it, on the local screen only.
void ErrorScreen(std::string_view message) {
  ErrorBanner();
  LocalScreen().Write(message);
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

// The words joined by blanks, upper case: the tail as the session keeps it.
std::string FoldedTail(const std::vector<std::string>& words) {
  std::string tail;
  for (const std::string& word : words) {
    if (!tail.empty()) tail += ' ';
    tail += UpperCase(word);
  }
  return tail;
}

// The caller's character set, when a word of the command line or a line of
// the configuration names it: "UTF8" or "CP437". CP437 wins over UTF8.
void TakeCharset(bool cp437, bool utf8) {
  DoorSession& s = Session();
  if (!cp437 && !utf8) return;
  s.CharsetGiven = 1;
  s.Utf8On = cp437 ? 0 : 1;
}

void TakeArguments(const DoorArguments& args, const std::vector<std::string>& words) {
  DoorSession& s = Session();
  s.CommandTail = FoldedTail(words);
  s.ConfigPath = args.config_path;
  s.CommandLine = UpperCase(args.config_path);
  s.LocalCommand = args.local ? 1 : 0;
  s.UseFossil = args.fossil ? 1 : 0;
  s.IrqNumber = args.irq;
  TakeCharset(args.cp437, args.utf8);
}

void SetLocalSession() {
  DoorSession& s = Session();
  s.UserName = s.FirstName = "SysOp";
  s.StartTimeLeft = 999;
  s.BbsSoftware = "Local";
  s.ComPort = 1;
  s.NodeNumber = 1;
  s.LocalMode = 1;
  s.LocalDisplay = s.AnsiOn = s.ColorOn = -1;
  LogonNow(s);
  const std::string today = TodayMmDdYy();  // MM-DD-YY
  s.LastCallDate = today.substr(0, 2) + today.substr(3, 2) + today.substr(6, 2);
  s.BaudRate = s.PortSpeed = "LOCAL";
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

[[noreturn]] void UnknownDropFile(const std::string& line1) {
  SysopLog(LogPath(ConfigFilePath()), UnknownDropFileProblem(line1));
  LocalScreen().Write(
      "\a\r\n"
      "Configuration error!  You must specify the path to one of the following:\r\n"
      "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,\r\n"
      "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS or TRIBBS.SYS\r\n");
  Delay(3);
  EndProgram();
}

void LogCallStart() {
  const DoorSession& s = Session();
  if (s.LocalCommand == 1) {
    SysopLog("", "local session started at the console");
    return;
  }
  SysopLog(LogPath(ResolveDosPath(s.DropFilePath)),
           "call started: " + TrimBlanks(s.UserName) + ", " + std::to_string(s.TimeLeft) +
               " minutes left" + (s.LocalMode == 1 ? ", at the board's console" : ""));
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

std::optional<DropFormat> DropFormatOf(std::string_view path) {
  for (const FormatName& f : kFormatNames) {
    if (Matches(f, path)) return f.format;
  }
  return std::nullopt;
}

DropLines ReadConfigFile() {
  DoorSession& s = Session();
  s.ConfigFile = OpenFd(ConfigFilePath(), O_RDONLY);
  if (!s.ConfigFile.valid()) ThrowErrno(errno);
  DropLines config(s.ConfigFile.get(), kConfigLines, /*trim=*/true, 0);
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

void ReadDropFileOfFormat(DropFormat format, const DropLines& config) {
  DoorSession& s = Session();
  if (format == kUserinfoDat) {
    // USERINFO.DAT overrides part of the DOOR.SYS the board wrote beside it.
    s.SavedDropPath = s.DropFilePath;
    s.DropFilePath = s.DropFilePath.substr(0, s.DropFilePath.size() - 12) + "DOOR.SYS";
    ReadDropFileAtStartup(kDoorSys);
    s.DropFilePath = s.SavedDropPath;
  } else if (format == kGtuserBbs) {
    // GTUSER.BBS names neither port nor node: the configuration does.
    if (config.count() >= 5) s.ComPort = ToInt(config[5]);
    if (config.count() >= 6) s.NodeNumber = ToInt(config[6]);
    if (s.ComPort < 1) s.ComPort = 1;
    if (s.NodeNumber < 1) s.NodeNumber = 1;
  }
  ReadDropFileAtStartup(format);
}

std::string ConfigProblem(const DoorError& error) {
  switch (error.code) {
    case err::kFileNotFound:
      return "the configuration file does not exist (check the path on the door's command line)";
    case err::kPathNotFound: return "a folder on the configuration file's path does not exist";
    case err::kPermissionDenied:
      return "the configuration file cannot be read: permission denied for the door's user";
    case err::kInputPastEnd:
      return "the configuration file has fewer than four lines (the drop file's path, the "
             "board's name, the sysop's first name, the sysop's last name)";
    default:
      return "the configuration file cannot be read (" + std::string(ErrorMessage(error.code)) +
             ")";
  }
}

std::string DropFileProblem(const DoorError& error) {
  switch (error.code) {
    case err::kFileNotFound:
    case err::kPathNotFound:
      return "the drop file does not exist: line 1 of the configuration names a place the "
             "board does not write it to, or a %PCBNODE%-style variable is not set";
    case err::kPermissionDenied:
      return "the drop file cannot be read: permission denied for the door's user";
    case err::kInputPastEnd:
      return "the drop file ends too soon for its format (a short or wrong kind of file)";
    default: return "the drop file cannot be read (" + std::string(ErrorMessage(error.code)) + ")";
  }
}

std::string UnknownDropFileProblem(std::string_view drop_path) {
  std::string names;
  for (const FormatName& f : kFormatNames) {
    if (!names.empty()) names += ", ";
    names += f.text;
    if (f.how == Match::kLastTwelveContain) names += "x.DEF";
  }
  return "line 1 names \"" + std::string(drop_path) +
         "\", which is none of the drop files the door reads (" + names + ")";
}

void DoorStartup(const std::string& command_tail) {
  const std::vector<std::string> words = SplitCommandTail(command_tail);
  DoorStartup(ParseDoorArguments(words), words);
}

void DoorStartup(const DoorArguments& args, const std::vector<std::string>& words) {
  DoorSession& s = Session();
  // Known from the first step on: a shutdown for too old a DOS already
  // tells a LOCAL session from a call.
  TakeArguments(args, words);
  CheckDosVersion();
  SetConstantsAndClocks();
  if (s.LocalCommand == 1) {
    SetLocalSession();
  } else {
    if (TrimBlanks(s.CommandLine).empty()) {
      SysopLog("", "no configuration file on the command line (qlist CONFIG /FD)");
      ErrorScreen("No Configuration file has been specified!");
      Delay(3);
      EndProgram();
    }
    DropLines config = [] {
      try {
        return ReadConfigFile();
      } catch (const DoorError& error) {
        SysopLog(LogPath(ConfigFilePath()), ConfigProblem(error));
        throw;
      }
    }();
    const std::optional<DropFormat> format = DropFormatOf(s.DropFilePath);
    if (!format) UnknownDropFile(config[1]);
    try {
      ReadDropFileOfFormat(*format, config);
    } catch (const DoorError& error) {
      SysopLog(LogPath(ResolveDosPath(s.DropFilePath)), DropFileProblem(error));
      throw;
    }
  }
  DeriveFields();
  // The cursor stays at the top left where the clocks were set; the status
  // bar shows it on the local screen.
  DoorStatusLine();
  LogCallStart();
  if (s.LocalMode == 1) return;
  try {
    OpenCallerPort();
  } catch (const CallEnd& end) {
    if (CallerOnDoor32Socket()) {
      SysopLog("DOOR32.SYS", "line 2 names " + std::to_string(s.CommHandle) +
                                 ", which is no socket the door holds: the call cannot go on");
    } else if (end.reason == CallEndReason::kDriverNotAnswering) {
      SysopLog("",
               "with /FD the caller must be on standard input and output (a terminal, "
               "socket or pipe), and they are not; the call ends");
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

void CloseConfigFile() { Session().ConfigFile.Reset(); }

std::string ExpandDropPathVariables(const std::string& path) {
  std::string out = path;
  for (std::string_view name : kDropPathVariables) {
    const std::string ref = "%" + std::string(name) + "%";
    const std::size_t at = out.find(ref);
    if (at == std::string::npos) continue;
    const char* value = std::getenv(std::string(name).c_str());
    out.replace(at, ref.size(), value == nullptr ? "" : value);
  }
  return out;
}

}  // namespace gatehouse
