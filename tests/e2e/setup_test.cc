// A sysop setting the door up: the command line's words, --help, --version
// and --check, QSORT beside the door, and what each set-up mistake leaves in
// GHOUSE.ERR and QLIST.LOG.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kList = {
    "617-555-1234  Boston MA              The Hub BBS  &=!",
    "413-555-0123  Springfield MA         The Example Board  &=",
};
const std::string kEntry = "000-555-0000  Anchorage AK           First In Line  =";

// A door folder laid out as a sysop sets it up: the configuration and the
// list in the door's folder, the board's DOOR.SYS in a node folder.
class DoorFolder {
 public:
  DoorFolder() {
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir(dir.File("node1").c_str(), 0777);
    ::chmod(dir.File("node1").c_str(), 0777);
    dir.Write("node1/DOOR.SYS", AnsiCallerDoorSys());
    Config(dir.path() + "/node1/DOOR.SYS");
    dir.Write("BBSLIST.TXT", Joined(kList, "\r\n"));
    dir.Write("stderr.log", "");
  }
  // A configuration whose line 1 is `drop_file`.
  void Config(const std::string& drop_file) {
    dir.Write("QLIST.CFG", drop_file + "\r\nTestBBS\r\nPat\r\nSysop\r\n");
  }
  // A copy of the door alone in a folder of its own (with QSORT beside it
  // when asked): what the door finds beside itself is then known.
  std::string InstalledDoor(bool with_sort) {
    ::mkdir(dir.File("door").c_str(), 0755);
    fs::copy_file(BinDir() + "/qlist", dir.File("door/qlist"));
    if (with_sort) fs::copy_file(BinDir() + "/QSORT", dir.File("door/QSORT"));
    return dir.File("door/qlist");
  }
  // Every file below the folder with its content, but the harness's
  // stderr.log: what a run wrote.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      const std::string rel = fs::relative(e.path(), dir.path()).string();
      if (rel == "stderr.log") continue;
      files[rel] = e.is_regular_file() ? dir.Read(rel) : "<dir>";
    }
    return files;
  }

  TempDir dir;
};

// The account a door runs as when the folder must be read-only to it: as
// root, "nobody" (the folder stays root's); otherwise the folder is made
// read-only and the door runs as this user.
std::optional<RunAs> ReadOnlyFor(const DoorFolder& folder) {
  if (::geteuid() == 0) {
    const passwd* pw = ::getpwnam("nobody");
    if (pw == nullptr) return std::nullopt;
    return RunAs{pw->pw_uid, pw->pw_gid};
  }
  ::chmod(folder.dir.File("BBSLIST.TXT").c_str(), 0444);
  ::chmod(folder.dir.path().c_str(), 0555);
  return RunAs{::geteuid(), ::getegid()};
}

struct Ended {
  int exit_code;
  std::string out;  // what the program wrote to standard output
};

// Waits for a program that needs no caller to end, and takes its output.
Ended RunToEnd(DoorProcess& door) {
  const int code = door.Wait(60000);
  return {code, door.received()};
}

TEST(CommandLine, HelpAndVersionPrintAndEndTouchingNoFile) {
  struct Case {
    const char* word;
    const char* printed;
  } const cases[] = {
      {"--help", "Usage: qlist CONFIG /FD"},
      {"-h", "qlist --check CONFIG"},
      {"--version", "qlist (Quartermoon BBS List Manager) v3.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    DoorFolder folder;
    const auto before = folder.Files();
    DoorProcess door(folder.dir.path(), {c.word});
    const Ended end = RunToEnd(door);
    EXPECT_EQ(end.exit_code, 0);
    EXPECT_NE(end.out.find(c.printed), std::string::npos) << end.out;
    EXPECT_EQ(folder.Files(), before);
    EXPECT_EQ(folder.dir.Read("stderr.log"), "");
  }
  DoorFolder folder;
  DoorProcess door(folder.dir.path(), {"--help"});
  const std::string usage = RunToEnd(door).out;
  for (const char* told : {"QLIST.LOG", "GHOUSE.ERR", "Exit codes", "LOCAL", "--check"}) {
    EXPECT_NE(usage.find(told), std::string::npos) << told;
  }
}

// A board keeping its doors under /usr/local (or a folder named local):
// the path is a path, the call a call.
TEST(CommandLine, AConfigurationUnderAFolderNamedLocalServesTheCaller) {
  DoorFolder folder;
  fs::create_directories(folder.dir.File("usr/local/bbs"));
  folder.dir.Write("usr/local/bbs/QLIST.CFG",
                   folder.dir.File("node1/DOOR.SYS") + "\r\nTestBBS\r\nPat\r\nSysop\r\n");
  DoorProcess door(folder.dir.path(), {folder.dir.File("usr/local/bbs/QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor(ansi::kCls + ansi::Menu(), 20000), std::string::npos) << door.received();
  door.HangUp();
  EXPECT_EQ(door.Wait(15000), 0);
  // A call, not a local session: DOOR.SYS went back, and the log has the
  // call's start and end.
  EXPECT_EQ(CrLfLines(folder.dir.Read("node1/DOOR.SYS")).size(), 52u);
  const std::string log = folder.dir.Read("QLIST.LOG");
  EXPECT_NE(log.find("call started: JOHN Q SMITH, 126 minutes left"), std::string::npos) << log;
  EXPECT_NE(log.find("call ended: JOHN Q SMITH, "), std::string::npos) << log;
  EXPECT_EQ(log.find("local session"), std::string::npos) << log;
}

// Adds kEntry from the menu and waits for the menu again.
void AddEntry(DoorProcess& door) {
  std::size_t mark = door.received().size();
  door.Send("A");
  ASSERT_NE(door.WaitFor("###-###-####", 15000, mark), std::string::npos);
  door.Send(kEntry + "\r");
}

TEST(SortProgram, TheOneBesideTheDoorRunsWithAnEmptyPath) {
  DoorFolder folder;
  const std::string qlist = folder.InstalledDoor(/*with_sort=*/true);
  DoorProcess door(folder.dir.path(), {folder.dir.File("QLIST.CFG"), "/FD"}, {{"PATH", ""}}, qlist);
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor(ansi::Menu(), 20000), std::string::npos) << door.received();
  ASSERT_NO_FATAL_FAILURE(AddEntry(door));
  const std::size_t mark = door.received().size();
  ASSERT_NE(door.WaitFor(ansi::Menu(), 15000, mark), std::string::npos);
  door.Send("Q");
  EXPECT_EQ(door.Wait(15000), 0);
  // Sorted: the new board first.
  EXPECT_EQ(folder.dir.Read("BBSLIST.TXT"), Joined({kEntry, kList[1], kList[0]}, "\r\n"));
  EXPECT_EQ(folder.dir.Read("QLIST.LOG").find("QSORT"), std::string::npos);
}

TEST(SortProgram, AReadOnlyListFolderTellsTheCallerAndTheSysop) {
  DoorFolder folder;
  const std::optional<RunAs> as = ReadOnlyFor(folder);
  if (!as) GTEST_SKIP() << "no account to run the door as";
  const std::string list_before = folder.dir.Read("BBSLIST.TXT");
  DoorProcess door(folder.dir.path(), {folder.dir.File("QLIST.CFG"), "/FD"}, {}, "qlist", *as);
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor(ansi::Menu(), 20000), std::string::npos) << door.received();
  ASSERT_NO_FATAL_FAILURE(AddEntry(door));
  std::size_t mark = door.received().size();
  ASSERT_NE(door.WaitFor("Sorry, the list could not be saved", 15000, mark), std::string::npos)
      << door.received().substr(mark);
  // The call goes on once the caller has read it.
  door.Send("\r");
  mark = door.received().size();
  ASSERT_NE(door.WaitFor(ansi::Menu(), 15000, mark), std::string::npos);
  door.Send("Q");
  EXPECT_EQ(door.Wait(15000), 0);
  EXPECT_EQ(folder.dir.Read("BBSLIST.TXT"), list_before);
  // QLIST.LOG cannot be written there: its lines went to standard error,
  // which the board keeps apart from the caller's connection.
  EXPECT_FALSE(folder.dir.Exists("QLIST.LOG"));
  const std::string err = folder.dir.Read("stderr.log");
  EXPECT_NE(err.find("qlist: "), std::string::npos) << err;
  EXPECT_NE(err.find("BBSLIST.TXT: the caller's new listing could not be saved (Permission "
                     "denied; the door's user must be able to write the list): " +
                     kEntry + "\n"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find("call ended: JOHN Q SMITH"), std::string::npos) << err;
  // The drop file went back whole: its folder is the board's, writable.
  EXPECT_EQ(CrLfLines(folder.dir.Read("node1/DOOR.SYS")).size(), 52u);
}

// qlist --check: a good set-up, and each broken one named by its file.
TEST(Check, AGoodSetUpSaysWhatACallWouldFind) {
  DoorFolder folder;
  folder.Config(folder.dir.path() + "/node%PCBNODE%/DOOR.SYS");
  const auto before = folder.Files();
  DoorProcess door(folder.dir.path(), {"--check", folder.dir.File("QLIST.CFG"), "/FD"},
                   {{"PCBNODE", "1"}});
  const Ended end = RunToEnd(door);
  EXPECT_EQ(end.exit_code, 0) << end.out;
  for (const std::string& found : {
           "drop file      " + folder.dir.File("node1/DOOR.SYS"),
           std::string("caller         JOHN Q SMITH"),
           std::string("time left      126 minutes"),
           std::string("node           3"),
           std::string("connection     /FD"),
           "list           " + folder.dir.File("BBSLIST.TXT") + " (writable)",
           "list folder    " + folder.dir.path() + " (writable)",
           "sort program   " + BinDir() + "/QSORT (beside qlist)",
           "error log      " + folder.dir.File("GHOUSE.ERR"),
           "sysop's log    " + folder.dir.File("QLIST.LOG"),
           std::string("No problems found: a call would start."),
       }) {
    EXPECT_NE(end.out.find(found), std::string::npos) << found << "\n" << end.out;
  }
  EXPECT_EQ(folder.Files(), before) << "--check wrote a file";
}

// A board that hands the caller's socket down names it in DOOR32.SYS; the
// socket exists only during the call, so the check says where the caller
// will be and finds nothing amiss.
TEST(Check, ADoor32SysSocketSetUpNeedsNoFd) {
  DoorFolder folder;
  folder.dir.Write("node1/door32.sys",
                   "2\r\n5\r\n38400\r\nExample BBS 1.0\r\n17\r\nJohn Q Smith\r\nJQ\r\n110\r\n"
                   "126\r\n1\r\n3\r\n");
  folder.Config(folder.dir.File("node1/DOOR32.SYS"));
  DoorProcess door(folder.dir.path(), {"--check", folder.dir.File("QLIST.CFG")});
  const Ended end = RunToEnd(door);
  EXPECT_EQ(end.exit_code, 0) << end.out;
  EXPECT_NE(end.out.find("connection     the telnet socket DOOR32.SYS names on line 2 "
                         "(descriptor 5)"),
            std::string::npos)
      << end.out;
}

TEST(Check, EachBrokenSetUpIsNamedByItsFile) {
  struct Case {
    const char* name;
    // Breaks the folder; may give the program to run, the words after
    // --check, the environment and the account.
    std::function<void(DoorFolder&, std::string& program, std::vector<std::string>& words,
                       std::map<std::string, std::string>& env, std::optional<RunAs>& as)>
        breaks;
    std::function<std::string(const DoorFolder&)> problem;
  };
  const Case cases[] = {
      {"a misspelled drop file",
       [](DoorFolder& f, auto&, auto&, auto&, auto&) { f.Config(f.dir.File("node1/DOOR.SIS")); },
       [](const DoorFolder& f) {
         return "problem: " + f.dir.File("QLIST.CFG") + ": line 1 names \"" +
                f.dir.File("node1/DOOR.SIS") + "\"";
       }},
      {"a missing configuration",
       [](DoorFolder& f, auto&, auto& words, auto&, auto&) { words[0] = f.dir.File("NOPE.CFG"); },
       [](const DoorFolder& f) {
         return "problem: " + f.dir.File("NOPE.CFG") + ": the configuration file does not exist";
       }},
      {"a configuration of three lines",
       [](DoorFolder& f, auto&, auto&, auto&, auto&) {
         f.dir.Write("QLIST.CFG", "node1/DOOR.SYS\r\nTestBBS\r\nPat\r\n");
       },
       [](const DoorFolder& f) {
         return "problem: " + f.dir.File("QLIST.CFG") +
                ": the configuration file has fewer than four lines";
       }},
      {"a missing drop file",
       [](DoorFolder& f, auto&, auto&, auto&, auto&) { f.Config(f.dir.File("node2/DOOR.SYS")); },
       [](const DoorFolder& f) {
         return "problem: " + f.dir.path() + "/NODE2/DOOR.SYS: the drop file does not exist";
       }},
      {"a node variable the board sets but the check does not",
       [](DoorFolder& f, auto&, auto&, auto&, auto&) {
         f.Config(f.dir.path() + "/node%PCBNODE%/DOOR.SYS");
       },
       [](const DoorFolder& f) {
         return "problem: " + f.dir.File("QLIST.CFG") +
                ": line 1 uses %PCBNODE%, which is not set here";
       }},
      {"a missing list",
       [](DoorFolder& f, auto&, auto&, auto&, auto&) { fs::remove(f.dir.File("BBSLIST.TXT")); },
       [](const DoorFolder& f) {
         return "problem: " + f.dir.File("BBSLIST.TXT") + ": the list is missing";
       }},
      {"a read-only list folder",
       [](DoorFolder& f, auto&, auto&, auto&, auto& as) { as = ReadOnlyFor(f); },
       [](const DoorFolder& f) {
         return "problem: " + f.dir.path() + ": the door's user cannot write the door's folder";
       }},
      {"no QSORT beside the door nor on the PATH",
       [](DoorFolder& f, auto& program, auto&, auto& env, auto&) {
         program = f.InstalledDoor(/*with_sort=*/false);
         env["PATH"] = "/usr/bin:/bin";
       },
       [](const DoorFolder& f) {
         return "problem: QSORT: not found beside qlist (" + f.dir.File("door") +
                ") nor on the PATH";
       }},
  };
  // The checks run side by side.
  struct Run {
    DoorFolder folder;
    std::map<std::string, std::string> before;
    std::unique_ptr<DoorProcess> door;
  };
  std::vector<std::unique_ptr<Run>> runs;
  for (const Case& c : cases) {
    runs.push_back(std::make_unique<Run>());
    DoorFolder& folder = runs.back()->folder;
    std::string program = "qlist";
    std::vector<std::string> words = {folder.dir.File("QLIST.CFG"), "/FD"};
    std::map<std::string, std::string> env;
    std::optional<RunAs> as;
    c.breaks(folder, program, words, env, as);
    runs.back()->before = folder.Files();
    words.insert(words.begin(), "--check");
    runs.back()->door =
        as ? std::make_unique<DoorProcess>(folder.dir.path(), words, env, program, *as)
           : std::make_unique<DoorProcess>(folder.dir.path(), words, env, program);
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const DoorFolder& folder = runs[i]->folder;
    const auto& before = runs[i]->before;
    const Ended end = RunToEnd(*runs[i]->door);
    EXPECT_EQ(end.exit_code, 1) << end.out;
    EXPECT_NE(end.out.find(c.problem(folder)), std::string::npos) << c.problem(folder) << "\n---\n"
                                                                  << end.out;
    EXPECT_EQ(folder.Files(), before) << "--check wrote a file";
  }
}

// A call that ends early leaves GHOUSE.ERR's line where the error trap
// writes one, and a line in words in QLIST.LOG naming the file.
TEST(EarlyEnd, EachSetUpMistakeLeavesItsTrace) {
  struct Case {
    const char* name;
    std::function<void(DoorFolder&)> breaks;
    const char* error_line;  // in GHOUSE.ERR; nullptr: no GHOUSE.ERR
    std::function<std::string(const DoorFolder&)> logged;
  };
  const Case cases[] = {
      {"a misspelled drop file", [](DoorFolder& f) { f.Config(f.dir.File("node1/DOOR.SIS")); },
       nullptr,
       [](const DoorFolder& f) {
         return f.dir.File("QLIST.CFG") + ": line 1 names \"" + f.dir.File("node1/DOOR.SIS") +
                "\", which is none of the drop files the door reads";
       }},
      {"a missing configuration", [](DoorFolder& f) { fs::remove(f.dir.File("QLIST.CFG")); },
       "Gatehouse: ERROR #  53  in Line 0 ",
       [](const DoorFolder& f) {
         return f.dir.File("QLIST.CFG") + ": the configuration file does not exist";
       }},
      {"a configuration of three lines",
       [](DoorFolder& f) { f.dir.Write("QLIST.CFG", "node1/DOOR.SYS\r\nTestBBS\r\nPat\r\n"); },
       "Gatehouse: ERROR #  62  in Line 0 ",
       [](const DoorFolder& f) {
         return f.dir.File("QLIST.CFG") + ": the configuration file has fewer than four lines";
       }},
      {"a missing drop file", [](DoorFolder& f) { fs::remove(f.dir.File("node1/DOOR.SYS")); },
       "Gatehouse: ERROR #  53  in Line 30 ",
       [](const DoorFolder& f) {
         return f.dir.path() + "/node1/DOOR.SYS: the drop file does not exist";
       }},
  };
  // The doors run side by side: each sits through its error's pause.
  std::vector<std::unique_ptr<DoorFolder>> folders;
  std::vector<std::unique_ptr<DoorProcess>> doors;
  for (const Case& c : cases) {
    folders.push_back(std::make_unique<DoorFolder>());
    c.breaks(*folders.back());
    const TempDir& dir = folders.back()->dir;
    doors.push_back(std::make_unique<DoorProcess>(
        dir.path(), std::vector<std::string>{dir.File("QLIST.CFG"), "/FD"}));
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const DoorFolder& folder = *folders[i];
    DoorProcess& door = *doors[i];
    EXPECT_EQ(door.Wait(30000), 0);
    if (c.error_line != nullptr) {
      EXPECT_EQ(folder.dir.Read("GHOUSE.ERR").rfind(c.error_line, 0), 0u)
          << folder.dir.Read("GHOUSE.ERR");
    } else {
      EXPECT_FALSE(folder.dir.Exists("GHOUSE.ERR"));
    }
    const std::string log = folder.dir.Read("QLIST.LOG");
    EXPECT_NE(log.find(c.logged(folder)), std::string::npos) << c.logged(folder) << "\n" << log;
    if (c.error_line != nullptr) {
      EXPECT_NE(log.find("the door stopped on error # "), std::string::npos) << log;
    }
    // Nothing of it reached the caller.
    EXPECT_EQ(door.received().find("ERROR"), std::string::npos);
  }
}

TEST(EarlyEnd, AMissingListIsLoggedWhenTheCallEnds) {
  DoorFolder folder;
  fs::remove(folder.dir.File("BBSLIST.TXT"));
  DoorProcess door(folder.dir.path(), {folder.dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery());
  ASSERT_NE(door.WaitFor(ansi::Menu(), 20000), std::string::npos);
  door.Send("V");
  ASSERT_NE(door.WaitFor("BBSLIST.TXT is MISSING!!!", 15000), std::string::npos);
  EXPECT_EQ(door.Wait(15000), 0);
  const std::string log = folder.dir.Read("QLIST.LOG");
  EXPECT_NE(log.find(folder.dir.File("BBSLIST.TXT") + ": the list is missing from the door's "
                                                      "folder; the caller was sent back"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace gatehouse::e2e
