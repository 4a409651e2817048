// The list manager's benchmarks, run by `make bench`:
//
//   qlist_bench run BINDIR WORKDIR   everything below, reported on stdout
//   qlist_bench search DIR RULE KEY  one search of DIR/BBSLIST.TXT (the child
//                                    whose peak memory is measured)
//
// 1. The three searches over a 1,000,000-line BBSLIST.TXT whose keys match
//    about 100 lines each, run in-process through the real framework on a
//    headless platform (a caller who answers every pause with Enter), timed
//    against `grep -c` of the same key on the same file (its output on a
//    pipe) and `wc -l` as the floor; medians of several runs, as ratios.
// 2. The peak memory (max RSS) of one search of that file against one of a
//    100-line file.
// 3. The door's own CPU time while a caller sits at the menu.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/list_file.h"
#include "app/search.h"
#include "dropfile/session.h"
#include "platform/clock.h"
#include "platform/pc_screen.h"
#include "platform/platform.h"
#include "platform/transport.h"

namespace {

using gatehouse::Clock;
using gatehouse::LocalConsole;
using gatehouse::PcScreen;
using gatehouse::Platform;
using gatehouse::Transport;
using qlist::ListKey;
using qlist::MatchRule;

constexpr int kBigLines = 1'000'000;
constexpr int kSmallLines = 100;
constexpr int kRuns = 7;

// ---------------------------------------------------------------------------
// A headless platform: a caller whose every keystroke is Enter and who
// receives everything into the void; no sysop terminal.

class EnterCaller final : public Transport {
 public:
  int Open(const gatehouse::SerialOpenParams&) override {
    open_ = true;
    return gatehouse::kFossilSignature;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool Send(std::string_view bytes) override {
    sent += bytes.size();
    return open_;
  }
  int ReadChar() override { return '\r'; }
  bool CharWaiting() override { return true; }
  bool CarrierLost() override { return !open_; }
  void FlushInput() override {}
  int WaitFd() const override { return -1; }
  std::size_t sent = 0;

 private:
  bool open_ = false;
};

class HeadlessConsole final : public LocalConsole {
 public:
  PcScreen& Screen() override { return screen_; }
  std::string ReadKey() override { return ""; }
  int WaitFd() const override { return -1; }
  std::int64_t KeyDeadlineMs() const override { return -1; }
  void Present() override {}
  void SuspendForShell() override {}
  void ResumeAfterShell() override {}
  bool HasTerminal() const override { return false; }

 private:
  PcScreen screen_;
};

class BenchPlatform final : public Platform {
 public:
  Clock& clock() override { return clock_; }
  Transport& transport() override { return caller_; }
  LocalConsole& console() override { return console_; }
  void WaitForInput(std::int64_t) override {}  // the caller always has a key
  void WaitForLocalKey(std::int64_t timeout_ms) override { clock_.SleepMs(timeout_ms); }
  void WaitForHangup(std::int64_t timeout_ms) override { clock_.SleepMs(timeout_ms); }
  EnterCaller& caller() { return caller_; }

 private:
  gatehouse::RealClock clock_;
  EnterCaller caller_;
  HeadlessConsole console_;
};

// A remote ANSI caller with the local display on and plenty of time, as
// start-up leaves the session.
void StartSession(BenchPlatform& platform) {
  gatehouse::SetPlatform(&platform);
  gatehouse::ResetSession();
  gatehouse::DoorSession& s = gatehouse::Session();
  // Whole strings moved in: GCC 12 warns falsely (-Wrestrict) on short
  // literals assigned to a std::string at -O2.
  s.CrLf = std::string("\r\n");
  s.EscChar = std::string("\x1b");
  s.SpaceChar = std::string(" ");
  s.BackspaceChar = std::string("\b");
  s.CursorRow = s.CursorCol = 1;
  s.LocalMode = 0;
  s.AnsiOn = s.ColorOn = s.LocalDisplay = -1;
  s.BaudRate = std::string("38400");
  s.ComPort = s.NodeNumber = 1;
  s.DropFileType = gatehouse::kChainTxt;
  const gatehouse::DateTime now = platform.clock().Now();
  s.DoorStartMinute = s.LogonMinute = now.hour * 60 + now.minute;
  s.StartTimeLeft = s.TimeLeft = 999;
  s.KeyTimeout = 300;
  s.LastKeyTime = gatehouse::SecondsOfDay(now);
  platform.caller().Open({.fossil = true});
  platform.console().Screen().SetWindow(1, 23);
}

// ---------------------------------------------------------------------------
// The list.

const ListKey kAreaKey{MatchRule::kFirstThree, "999"};
const ListKey kStateKey{MatchRule::kContains, "WY  "};
const ListKey kCodeKey{MatchRule::kContains, "~"};

// `lines` boards in the list layout. Every 10,000th line (from three
// different offsets) carries area code 999, state WY or the code "~", which
// no other line holds; so each search of the million-line list finds 100.
void WriteList(const std::string& path, int lines) {
  static const char* const kAreas[] = {"201", "207", "212", "303", "305", "312", "404", "413",
                                       "415", "503", "508", "512", "602", "603", "617", "713",
                                       "802", "813", "818", "901", "907", "916", "919"};
  static const char* const kCities[] = {"Springfield", "Riverside",  "Fairview",  "Franklin",
                                        "Greenville",  "Bristol",    "Clinton",   "Salem",
                                        "Madison",     "Georgetown", "Arlington", "Ashland"};
  static const char* const kStates[] = {"MA", "NH", "VT", "ME", "NY", "PA", "OH", "TX",
                                        "CA", "FL", "GA", "IL", "OR", "WA", "CO", "AZ"};
  static const char* const kWords[] = {"Byte",  "Modem", "Board",  "Castle",  "Harbor", "Relay",
                                       "Forum", "Node",  "Signal", "Valley",  "Summit", "Data",
                                       "Nexus", "Pixel", "Lounge", "Outpost", "Haven",  "Link"};
  static const char kCodes[] = "@*+$=%&>!?#";  // all but "~"
  std::mt19937 rng(1993);
  auto pick = [&rng](auto& table) { return table[rng() % (sizeof(table) / sizeof(table[0]))]; };
  std::string out;
  out.reserve(static_cast<std::size_t>(lines) * 80);
  char buf[128];
  for (int i = 0; i < lines; ++i) {
    const bool area = i % 10000 == 17, state = i % 10000 == 4711, code = i % 10000 == 8001;
    char city[32];
    std::snprintf(city, sizeof city, "%s %s", pick(kCities), state ? "WY" : pick(kStates));
    std::string name = std::string(pick(kWords)) + " " + pick(kWords) + "  ";
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) name += kCodes[rng() % 11];
    if (code) name += '~';
    std::snprintf(buf, sizeof buf, "%s-%03u-%04u  %-23s%s\r\n", area ? "999" : pick(kAreas),
                  static_cast<unsigned>(rng() % 1000), static_cast<unsigned>(rng() % 10000), city,
                  name.c_str());
    out += buf;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << out;
}

// ---------------------------------------------------------------------------
// Measuring.

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Runs `argv` with its standard output on a pipe that is read to the end;
// returns the milliseconds until it exited, and its output in `output`.
double TimeCommand(const std::vector<std::string>& argv, std::string& output) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  output.clear();
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return MsSince(start);
}

double MedianOfCommand(const std::vector<std::string>& argv, std::string& output) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) times.push_back(TimeCommand(argv, output));
  return Median(times);
}

int CountMatches(const ListKey& key) {
  const int fd = ::open(qlist::ListPath().c_str(), O_RDONLY);
  int count = 0;
  qlist::ScanRecords(
      fd, key, [&count](std::string_view) { ++count; }, 0);
  ::close(fd);
  return count;
}

double MedianOfSearch(BenchPlatform& platform, const ListKey& key) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    StartSession(platform);
    const auto start = std::chrono::steady_clock::now();
    qlist::ShowMatches(key);
    times.push_back(MsSince(start));
  }
  return Median(times);
}

// The peak resident memory (VmHWM, KiB) of this process.
long PeakRssKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// The peak memory in KiB of `qlist_bench search DIR RULE KEY`, run as a
// fresh program so that nothing of this process counts.
long SearchPeakRssKiB(const std::string& self, const std::string& dir, const ListKey& key) {
  std::string out;
  TimeCommand(
      {self, "search", dir, key.rule == MatchRule::kFirstThree ? "first" : "contains", key.key},
      out);
  return out.empty() ? -1 : std::strtol(out.c_str(), nullptr, 10);
}

// ---------------------------------------------------------------------------
// Idle CPU: the real door at its menu, the caller on a socket.

long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(paren + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
}

// Reads from `fd` until `needle` has arrived or `timeout_ms` passed.
bool WaitFor(int fd, std::string& got, std::string_view needle, int timeout_ms) {
  const auto start = std::chrono::steady_clock::now();
  char buf[4096];
  while (got.find(needle) == std::string::npos) {
    if (MsSince(start) > timeout_ms) return false;
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return false;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return true;
}

void MeasureIdleCpu(const std::string& bin, const std::string& work) {
  const std::string dir = work + "/idle";
  ::mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/QLIST.CFG") << "DOOR.SYS\r\nBench BBS\r\nBench\r\nSysop\r\n";
  std::string door_sys;
  const char* lines[] = {"COM1:",    "38400",        "8",    "1", "38400", "Y", "N",   "N",
                         "N",        "BENCH CALLER", "TOWN", "",  "",      "",  "100", "1",
                         "01/01/93", "3600",         "60",   "GR"};
  for (const char* l : lines) door_sys += std::string(l) + "\r\n";
  std::ofstream(dir + "/DOOR.SYS") << door_sys;
  std::ofstream(dir + "/BBSLIST.TXT") << "999-555-0000  Bench WY               Bench Board  ~\r\n";

  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::dup2(sv[1], 0);
    ::dup2(sv[1], 1);
    ::close(sv[0]);
    ::close(sv[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    const std::string qlist = bin + "/qlist";
    ::execl(qlist.c_str(), qlist.c_str(), "QLIST.CFG", "/FD", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(sv[1]);
  std::string got;
  if (WaitFor(sv[0], got, "\x1b[6n", 10000)) {
    const char answer[] = "\x1b[1;1R";
    (void)!::write(sv[0], answer, sizeof answer - 1);
  }
  if (!WaitFor(sv[0], got, "Choose Option Wanted", 20000)) {
    std::printf("Idle CPU: the door did not reach its menu\n");
  } else {
    WaitFor(sv[0], got, "\x1b[0m", 1000);
    constexpr int kQuietSeconds = 30;
    const long before = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::seconds(kQuietSeconds));
    const long after = CpuTicks(pid);
    const long hz = ::sysconf(_SC_CLK_TCK);
    const double cpu_seconds =
        static_cast<double>(after - before) / static_cast<double>(hz);
    std::printf(
        "Idle CPU of the door at its menu: %ld ticks (%.3f s) in %d s of quiet, %.2f%% of a core\n",
        after - before, cpu_seconds, kQuietSeconds, 100.0 * cpu_seconds / kQuietSeconds);
    (void)!::write(sv[0], "Q", 1);
  }
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (MsSince(start) > 10000) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    char buf[4096];
    (void)!::recv(sv[0], buf, sizeof buf, MSG_DONTWAIT);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(sv[0]);
}

// ---------------------------------------------------------------------------

int Search(const std::string& dir, const std::string& rule, const std::string& key) {
  if (::chdir(dir.c_str()) != 0) return 1;
  BenchPlatform platform;
  StartSession(platform);
  qlist::ShowMatches({rule == "first" ? MatchRule::kFirstThree : MatchRule::kContains, key});
  gatehouse::SetPlatform(nullptr);
  std::printf("%ld\n", PeakRssKiB());
  return 0;
}

int Run(const std::string& bin_dir, const std::string& work) {
  const std::string bin = std::filesystem::absolute(bin_dir);
  const std::string big = work + "/big", small = work + "/small";
  ::mkdir(big.c_str(), 0755);
  ::mkdir(small.c_str(), 0755);
  WriteList(big + "/BBSLIST.TXT", kBigLines);
  WriteList(small + "/BBSLIST.TXT", kSmallLines);
  const std::string list = big + "/BBSLIST.TXT";
  if (::chdir(big.c_str()) != 0) return 1;
  ::setenv("LC_ALL", "C", 1);

  std::string out;
  TimeCommand({"cat", list}, out);  // into the page cache
  const double floor_ms = MedianOfCommand({"wc", "-l", list}, out);
  const double megabytes = static_cast<double>(std::filesystem::file_size(list)) / 1e6;
  std::printf("Searches of a %d-line BBSLIST.TXT (%.1f MB), median of %d runs\n", kBigLines,
              megabytes, kRuns);
  std::printf("  %-22s %10s %10s %8s %8s %8s\n", "search", "qlist", "grep -c", "ratio", "found",
              "grep");

  struct Row {
    const char* name;
    ListKey key;
    std::vector<std::string> grep;
  } rows[] = {
      {"area code 999", kAreaKey, {"grep", "-c", "^999", list}},
      {"state WY", kStateKey, {"grep", "-c", "-F", "WY  ", list}},
      {"interest code ~", kCodeKey, {"grep", "-c", "-F", "~", list}},
  };
  BenchPlatform platform;
  for (const Row& row : rows) {
    const double grep_ms = MedianOfCommand(row.grep, out);
    const double ours_ms = MedianOfSearch(platform, row.key);
    std::printf("  %-22s %7.1f ms %7.1f ms %8.2f %8d %8ld\n", row.name, ours_ms, grep_ms,
                ours_ms / grep_ms, CountMatches(row.key), std::strtol(out.c_str(), nullptr, 10));
  }
  gatehouse::SetPlatform(nullptr);
  std::printf("  %-22s %10s %7.1f ms   (the floor: reading the file)\n", "wc -l", "", floor_ms);

  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  const long big_kib = SearchPeakRssKiB(self, big, kStateKey);
  const long small_kib = SearchPeakRssKiB(self, small, kStateKey);
  std::printf("Peak memory (VmHWM) of one state search: %d lines %ld KiB, %d lines %ld KiB\n",
              kBigLines, big_kib, kSmallLines, small_kib);

  MeasureIdleCpu(bin, work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "run") return Run(args[1], args[2]);
  if (args.size() == 4 && args[0] == "search") return Search(args[1], args[2], args[3]);
  std::fprintf(stderr,
               "usage: qlist_bench run BINDIR WORKDIR\n"
               "       qlist_bench search DIR first|contains KEY\n");
  return 2;
}
