#include "app/setup_check.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/add_listing.h"
#include "app/list_file.h"
#include "app/qlist.h"
#include "base/errors.h"
#include "base/text.h"
#include "console/caller_port.h"
#include "door/startup.h"
#include "door/sysop_log.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "platform/dos_path.h"
#include "platform/linux_transport.h"
#include "platform/platform.h"
#include "screen/status.h"

namespace qlist {

namespace {

using gatehouse::DoorSession;

struct Problem {
  std::string file;
  std::string reason;
};

class Report {
 public:
  explicit Report(std::FILE* out) : out_(out) {}
  void Found(std::string_view what, std::string_view value) {
    std::fprintf(out_, "  %-14s %.*s\n", std::string(what).c_str(), static_cast<int>(value.size()),
                 value.data());
  }
  void Problem(std::string file, std::string reason) {
    problems_.push_back({std::move(file), std::move(reason)});
  }
  int Finish() {
    std::fputc('\n', out_);
    for (const auto& p : problems_) {
      std::fprintf(out_, "problem: %s%s%s\n", p.file.c_str(), p.file.empty() ? "" : ": ",
                   p.reason.c_str());
    }
    if (problems_.empty()) {
      std::fputs("No problems found: a call would start.\n", out_);
      return 0;
    }
    std::fprintf(out_, "%zu problem%s found.\n", problems_.size(),
                 problems_.size() == 1 ? "" : "s");
    return 1;
  }

 private:
  std::FILE* out_;
  std::vector<struct Problem> problems_;
};

std::string CurrentFolder() {
  char cwd[4096];
  return ::getcwd(cwd, sizeof cwd) == nullptr ? "." : cwd;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }
bool Writable(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

std::string UserName() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw != nullptr ? pw->pw_name : std::to_string(::geteuid());
}

// The environment references of line 1 that are not set here: at call time
// the board sets them, so a check run by hand must too.
void UnsetReferences(Report& report, const std::string& config_file, const std::string& line1) {
  for (const std::string_view variable : gatehouse::kDropPathVariables) {
    const std::string name(variable);
    const std::string ref = "%" + name + "%";
    if (gatehouse::UpperCase(line1).find(ref) == std::string::npos) continue;
    if (std::getenv(name.c_str()) != nullptr) continue;
    report.Problem(config_file, "line 1 uses " + ref +
                                    ", which is not set here; set it as the "
                                    "board does for a call (" +
                                    name + "=1 qlist --check ...)");
  }
}

// The drop file written back at the end of a call: a temporary file beside
// it renamed over it, so its folder must be writable.
bool WrittenBack(gatehouse::DropFormat format) {
  return format != gatehouse::kChainTxt && format != gatehouse::kGtuserBbs;
}

std::string Connection(const gatehouse::DoorArguments& args, Report& report) {
  const DoorSession& s = gatehouse::Session();
  if (s.BaudRate == "LOCAL")
    return "local: the drop file says the caller is at the board's console";
  if (args.fossil) return "/FD: the caller on standard input/output, as the board hands it over";
  if (gatehouse::CallerOnDoor32Socket()) {
    // The socket exists only while the board runs the call.
    return "the telnet socket DOOR32.SYS names on line 2 (descriptor " +
           std::to_string(s.CommHandle) + "), which the board must hand down with the call";
  }
  const std::string device = gatehouse::SerialDevicePath(s.ComPort);
  if (!Exists(device)) {
    report.Problem(device, "the serial device of COM" + std::to_string(s.ComPort) +
                               " does not exist; a board that hands the caller over on "
                               "standard input/output needs /FD on the command line");
  }
  return "COM" + std::to_string(s.ComPort) + " on " + device;
}

// Reads the configuration and the drop file as a call does; false when the
// call would end there.
bool CheckCallSetup(const gatehouse::DoorArguments& args, Report& report) {
  DoorSession& s = gatehouse::Session();
  const std::string config_file = gatehouse::LogPath(gatehouse::ConfigFilePath());
  report.Found("configuration", config_file);
  std::optional<gatehouse::DropLines> config;
  try {
    config.emplace(gatehouse::ReadConfigFile());
  } catch (const gatehouse::DoorError& error) {
    report.Problem(config_file, gatehouse::ConfigProblem(error));
    return false;
  }
  gatehouse::CloseConfigFile();
  UnsetReferences(report, config_file, (*config)[1]);
  const std::optional<gatehouse::DropFormat> format = gatehouse::DropFormatOf(s.DropFilePath);
  if (!format) {
    report.Found("drop file", (*config)[1]);
    report.Problem(config_file, gatehouse::UnknownDropFileProblem((*config)[1]));
    return false;
  }
  const std::string drop_file = gatehouse::LogPath(gatehouse::ResolveDosPath(s.DropFilePath));
  report.Found("drop file", drop_file);
  try {
    gatehouse::ReadDropFileOfFormat(*format, *config);
  } catch (const gatehouse::DoorError& error) {
    report.Problem(gatehouse::LogPath(gatehouse::ResolveDosPath(s.DropFilePath)),
                   gatehouse::DropFileProblem(error));
    return false;
  }
  if (WrittenBack(*format) && !Writable(FolderOf(drop_file))) {
    report.Problem(FolderOf(drop_file),
                   "the door's user cannot write the drop file's folder, so the drop file "
                   "cannot be written back at the end of a call");
  }
  const gatehouse::DateTime now = gatehouse::Plat().clock().Now();
  s.DoorStartMinute = now.hour * 60 + now.minute;
  gatehouse::ComputeTime();
  report.Found("board", gatehouse::TrimBlanks(s.BbsSoftware));
  report.Found("sysop", gatehouse::TrimBlanks(s.SysopName));
  report.Found("caller", gatehouse::TrimBlanks(s.UserName));
  report.Found("time left", std::to_string(s.TimeLeft) + " minutes");
  report.Found("node", std::to_string(s.NodeNumber));
  report.Found("connection", Connection(args, report));
  report.Found("ANSI", s.AnsiOn == -1 ? "yes, says the drop file (the door asks the terminal too)"
                                      : "no, says the drop file (the door asks the terminal too)");
  if (s.TimeLeft < 1) {
    report.Problem(drop_file, "the caller has no time left: a call would end at once");
  }
  return true;
}

void CheckDoorFolder(Report& report) {
  const std::string list = gatehouse::LogPath(ListPath());
  const std::string folder = FolderOf(list);
  if (!Exists(list)) {
    report.Found("list", list + " (missing)");
    report.Problem(list,
                   "the list is missing from the door's folder (the folder a call starts "
                   "in): a call would end at the first key; put BBSLIST.TXT there, even "
                   "empty");
  } else {
    const bool writable = Writable(list);
    report.Found("list", list + (writable ? " (writable)" : " (read only)"));
    if (!writable) {
      report.Problem(list,
                     "the door's user cannot write the list: boards that callers add "
                     "would not be saved");
    }
  }
  const bool folder_writable = Writable(folder);
  report.Found("list folder", folder + (folder_writable ? " (writable)" : " (read only)"));
  if (!folder_writable) {
    report.Problem(folder,
                   "the door's user cannot write the door's folder: QSORT cannot "
                   "replace the list, and GHOUSE.ERR and QLIST.LOG cannot be written");
  }
  for (const char* log : {"GHOUSE.ERR", "QLIST.LOG"}) {
    const std::string path = gatehouse::LogPath(gatehouse::ResolveDosPath(log));
    report.Found(std::string_view(log) == "GHOUSE.ERR" ? "error log" : "sysop's log", path);
    if (Exists(path) && !Writable(path)) {
      report.Problem(path, "the door's user cannot write this log");
    }
  }
  bool beside = false;
  const std::string sort = SortProgramPath(&beside);
  if (sort.empty()) {
    const std::string folder_of_door = gatehouse::Plat().ProgramFolder();
    report.Found("sort program", "none");
    report.Problem(std::string(kSortProgram),
                   "not found beside qlist (" + folder_of_door +
                       ") nor on the PATH: added boards would stay in the order they came");
  } else {
    report.Found("sort program", sort + (beside ? " (beside qlist)" : " (on the PATH)"));
  }
}

}  // namespace

int CheckSetup(const gatehouse::DoorArguments& args, std::FILE* out) {
  gatehouse::ResetSession();
  DoorSession& s = gatehouse::Session();
  s.DoorTitle = kDoorTitle;
  s.DoorVersion = kDoorVersion;
  s.ConfigPath = args.config_path;
  s.CommandLine = gatehouse::UpperCase(args.config_path);
  s.UseFossil = args.fossil ? 1 : 0;
  std::fprintf(out, "qlist --check, as user %s in %s:\n\n", UserName().c_str(),
               CurrentFolder().c_str());
  Report report(out);
  CheckCallSetup(args, report);
  CheckDoorFolder(report);
  for (const std::string& word : args.unknown) {
    report.Problem("", "the command line's word \"" + word + "\" means nothing to the door");
  }
  return report.Finish();
}

}  // namespace qlist
