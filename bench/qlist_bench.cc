// The list manager's benchmarks, run by `make bench`:
//
//   qlist_bench run BINDIR WORKDIR   everything below, reported on stdout
//   qlist_bench search DIR RULE KEY  one search of DIR/BBSLIST.TXT (the child
//                                    whose peak memory is measured)
//
// Every figure is a ratio to a floor measured in the same run on the same
// files (the machine may be busy with other work: only the ratios compare),
// medians of several runs, on sorted lists of 1,000,000 and 4,000,000 lines:
//
// 1. Adding one listing through the real door (Enter to the menu back)
//    against `sort -m` of the one line into the list and a copy + fsync of
//    the list; the peak memory of QSORT merging one line.
// 2. QSORT of a list that is sorted already, against `sort -c`.
// 3. The view of the whole 1,000,000-line list through the real door on a
//    socket, every pause answered at once, against `cat` into a socket plus
//    one round trip per pause.
// 4. The three searches, in-process through the real framework on a
//    headless platform, against `wc -l` (the floor) and `grep -c`.
// 5. The first page of the view against `wc -l`.
// 6. The door at rest: the peak memory of a search, exec to first byte, the
//    CPU time and wake-ups at the menu and at a pause prompt, the first key
//    after 52 seconds of silence, hang-up to exit.
#include <fcntl.h>
#include <poll.h>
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
#include <functional>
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

constexpr int kMillion = 1'000'000;
constexpr int kSmallLines = 100;
constexpr int kRuns = 7;
constexpr int kDoorRuns = 5;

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
  int ReadChar() override { return answer; }
  bool CharWaiting() override { return true; }
  bool CarrierLost() override { return !open_; }
  void FlushInput() override {}
  int WaitFd() const override { return -1; }
  std::size_t sent = 0;
  char answer = '\r';  // the key the caller presses at every prompt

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

// `lines` boards in the list layout, sorted as QSORT sorts them. Every
// 10,000th line (from three different offsets) carries area code 999, state
// WY or the code "~", which no other line holds; so each search of the
// million-line list finds 100.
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
  std::vector<std::string> all;
  all.reserve(static_cast<std::size_t>(lines));
  char buf[128];
  for (int i = 0; i < lines; ++i) {
    const bool area = i % 10000 == 17, state = i % 10000 == 4711, code = i % 10000 == 8001;
    char city[32];
    std::snprintf(city, sizeof city, "%s %s", pick(kCities), state ? "WY" : pick(kStates));
    std::string name = std::string(pick(kWords)) + " " + pick(kWords) + "  ";
    for (int n = 1 + static_cast<int>(rng() % 3); n > 0; --n) name += kCodes[rng() % 11];
    if (code) name += '~';
    std::snprintf(buf, sizeof buf, "%s-%03u-%04u  %-23s%s", area ? "999" : pick(kAreas),
                  static_cast<unsigned>(rng() % 1000), static_cast<unsigned>(rng() % 10000), city,
                  name.c_str());
    all.emplace_back(buf);
  }
  std::sort(all.begin(), all.end());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : all) out << line << "\r\n";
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

// Runs `argv` with its standard output on a pipe that is read to the end
// and its standard error on /dev/null; returns the milliseconds until it
// exited, and its output in `output`.
double TimeCommand(const std::vector<std::string>& argv, std::string& output) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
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

long ProcField(pid_t pid, const char* file, const char* name);

// The peak memory in KiB of `argv` run with its output on /dev/null: its
// VmHWM sampled until it exits. (A child's own resource usage would count
// the pages it shared with this process before its exec.)
long SampledPeakKiB(const std::vector<std::string>& argv) {
  // Until its exec the child is a copy of this process: sampling starts
  // when the exec has closed this pipe.
  int execed[2];
  if (::pipe2(execed, O_CLOEXEC) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(execed[1]);
  char c;
  while (::read(execed[0], &c, 1) > 0) {
  }
  ::close(execed[0]);
  long peak = 0;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    peak = std::max(peak, ProcField(pid, "status", "VmHWM:"));
    ::usleep(100);
  }
  return peak;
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
// The real door on a socket, as a board starts it with /FD.

long ProcField(pid_t pid, const char* file, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
  std::string line;
  const std::size_t n = std::strlen(name);
  while (std::getline(in, line)) {
    if (line.compare(0, n, name) == 0) return std::strtol(line.c_str() + n, nullptr, 10);
  }
  return -1;
}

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

// Times the door goes to sleep: voluntary context switches.
long WakeUps(pid_t pid) { return ProcField(pid, "status", "voluntary_ctxt_switches:"); }

class Door {
 public:
  // Starts qlist in `dir` (which holds QLIST.CFG, DOOR.SYS and the list),
  // with BINDIR on the PATH so that its QSORT is the one run.
  Door(const std::string& bin, const std::string& dir) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
    started_ = std::chrono::steady_clock::now();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::dup2(sv[1], 0);
      ::dup2(sv[1], 1);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 2);
      const std::string path = bin + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
      ::setenv("PATH", path.c_str(), 1);
      const std::string qlist = bin + "/qlist";
      ::execl(qlist.c_str(), qlist.c_str(), "QLIST.CFG", "/FD", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(sv[1]);
    fd_ = sv[0];
  }
  ~Door() {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

  // Reads until `needle` has come (counted from the last Forget), or
  // `timeout_ms` passed. Calls `on_data` with each piece read.
  bool WaitFor(std::string_view needle, int timeout_ms,
               const std::function<void(std::string_view)>& on_data = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      const std::size_t from = seen_ > needle.size() ? seen_ - needle.size() : 0;
      if (got_.find(needle, from) != std::string::npos) return true;
      seen_ = got_.size();
      const int left = timeout_ms - static_cast<int>(MsSince(start));
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, left) <= 0) continue;
      char buf[65536];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      if (first_byte_ms_ < 0) first_byte_ms_ = MsSince(started_);
      got_.append(buf, static_cast<std::size_t>(n));
      if (on_data) on_data(std::string_view(buf, static_cast<std::size_t>(n)));
      // A long output is not kept whole.
      if (got_.size() > (1u << 20) && seen_ > 4096) {
        got_.erase(0, seen_ - 4096);
        seen_ = 4096;
      }
    }
  }
  void Forget() {
    got_.clear();
    seen_ = 0;
  }
  void Send(std::string_view bytes) {
    if (::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) std::abort();
  }
  // Answers the ANSI query and waits out the welcome.
  bool ToMenu() {
    if (!WaitFor("\x1b[6n", 10000)) return false;
    Send("\x1b[1;1R");
    return WaitFor("Choose Option Wanted", 20000) && WaitFor("\x1b[0m", 1000);
  }
  // Hangs up; the milliseconds until the door has exited.
  double HangUp() {
    const auto start = std::chrono::steady_clock::now();
    ::close(fd_);
    fd_ = -1;
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return MsSince(start);
  }
  double first_byte_ms() const { return first_byte_ms_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string got_;
  std::size_t seen_ = 0;
  std::chrono::steady_clock::time_point started_;
  double first_byte_ms_ = -1;
};

// A folder for one door: configuration, DOOR.SYS of a caller with an hour,
// and `list` as BBSLIST.TXT (hard-linked when it can be).
std::string DoorFolder(const std::string& work, const std::string& name, const std::string& list) {
  const std::string dir = work + "/" + name;
  ::mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/QLIST.CFG") << "DOOR.SYS\r\nBench BBS\r\nBench\r\nSysop\r\n";
  std::string door_sys;
  const char* lines[] = {"COM1:",    "38400",        "8",    "1", "38400", "Y", "N",   "N",
                         "N",        "BENCH CALLER", "TOWN", "",  "",      "",  "100", "1",
                         "01/01/93", "3600",         "60",   "GR"};
  for (const char* l : lines) door_sys += std::string(l) + "\r\n";
  std::ofstream(dir + "/DOOR.SYS") << door_sys;
  std::filesystem::copy_file(list, dir + "/BBSLIST.TXT",
                             std::filesystem::copy_options::overwrite_existing);
  return dir;
}

// ---------------------------------------------------------------------------
// Rows.

void Row(const char* what, double ours_ms, const char* floor_name, double floor_ms,
         const std::string& more = "") {
  std::printf("  %-34s %9.1f ms   %-22s %9.1f ms  %6.2fx %s\n", what, ours_ms, floor_name, floor_ms,
              ours_ms / floor_ms, more.c_str());
}

// Adding a listing through the door, QSORT on its own, and their floors.
void MeasureAdd(const std::string& bin, const std::string& work, const std::string& list,
                int lines) {
  std::string out;
  const std::string copy = work + "/copy.txt", one = work + "/one.txt";
  std::ofstream(one) << "555-555-5555  Bench Town WY          Bench Board  ~\r\n";
  const double copy_ms = MedianOfCommand(
      {"dd", "if=" + list, "of=" + copy, "bs=1M", "conv=fsync", "status=none"}, out);
  const double merge_ms = MedianOfCommand({"sort", "-m", "-o", copy, list, one}, out);
  const double check_ms = MedianOfCommand({"sort", "-c", list}, out);

  // QSORT alone: the list with one line appended, and the list as it is.
  std::vector<double> qsort_merge, qsort_sorted;
  long peak_kib = 0;
  for (int i = 0; i < kDoorRuns; ++i) {
    std::filesystem::copy_file(list, copy, std::filesystem::copy_options::overwrite_existing);
    qsort_sorted.push_back(TimeCommand({bin + "/QSORT", copy}, out));
    std::ofstream(copy, std::ios::app | std::ios::binary)
        << "555-555-" << 1000 + i << "  Bench Town WY          Bench Board  ~\r\n";
    qsort_merge.push_back(TimeCommand({bin + "/QSORT", copy}, out));
  }
  std::ofstream(copy, std::ios::app | std::ios::binary)
      << "555-555-0999  Bench Town WY          Bench Board  ~\r\n";
  peak_kib = SampledPeakKiB({bin + "/QSORT", copy});
  std::filesystem::remove(copy);

  // The whole add through the door, one door taking every run.
  std::vector<double> adds;
  const std::string dir = DoorFolder(work, "add" + std::to_string(lines), list);
  {
    Door door(bin, dir);
    if (door.ToMenu()) {
      for (int i = 0; i < kDoorRuns; ++i) {
        door.Forget();
        door.Send("A");
        if (!door.WaitFor("###-###-####", 10000)) break;
        char entry[96];
        std::snprintf(entry, sizeof entry, "555-555-%04d  Bench Town WY          Bench Board  ~",
                      2000 + i);
        door.Send(entry);
        if (!door.WaitFor("~", 10000)) break;  // the last key's echo
        door.Forget();
        const auto start = std::chrono::steady_clock::now();
        door.Send("\r");
        if (!door.WaitFor("Choose Option Wanted", 60000)) break;
        adds.push_back(MsSince(start));
      }
    }
  }
  std::filesystem::remove_all(dir);
  if (adds.empty()) {
    std::printf("  add one listing: the door did not get through the form\n");
  } else {
    Row("Add one listing (Enter to menu)", Median(adds), "copy + fsync", copy_ms,
        "  sort -m " + std::to_string(static_cast<int>(merge_ms)) +
            " ms: " + std::to_string(Median(adds) / merge_ms).substr(0, 4) + "x");
  }
  Row("QSORT merging one appended line", Median(qsort_merge), "copy + fsync", copy_ms,
      "  peak memory " + std::to_string(peak_kib) + " KiB");
  Row("QSORT of a sorted list", Median(qsort_sorted), "sort -c", check_ms);
}

// Milliseconds for `cat` of the list into a socket that is read to the end.
double CatThroughSocket(const std::string& list) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(sv[1], 1);
    ::execlp("cat", "cat", list.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(sv[1]);
  char buf[65536];
  while (::read(sv[0], buf, sizeof buf) > 0) {
  }
  ::waitpid(pid, nullptr, 0);
  ::close(sv[0]);
  return MsSince(start);
}

// Milliseconds for `count` one-byte round trips between two processes.
double RoundTrips(int count) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) std::abort();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(sv[0]);
    char c;
    while (::read(sv[1], &c, 1) == 1) {
      if (::write(sv[1], &c, 1) != 1) break;
    }
    ::_exit(0);
  }
  ::close(sv[1]);
  char c = 'x';
  for (int i = 0; i < count; ++i) {
    if (::write(sv[0], &c, 1) != 1 || ::read(sv[0], &c, 1) != 1) break;
  }
  ::close(sv[0]);
  ::waitpid(pid, nullptr, 0);
  return MsSince(start);
}

// The whole list through the door, every pause answered when its prompt
// arrives.
void MeasureView(const std::string& bin, const std::string& work, const std::string& list,
                 int lines) {
  const int pauses = lines / 21 + 1;
  std::vector<double> floors, views;
  for (int i = 0; i < kDoorRuns; ++i) floors.push_back(CatThroughSocket(list) + RoundTrips(pauses));
  const std::string dir = DoorFolder(work, "view", list);
  {
    Door door(bin, dir);
    if (door.ToMenu()) {
      for (int i = 0; i < kDoorRuns; ++i) {
        door.Forget();
        std::string tail;
        auto answer = [&door, &tail](std::string_view data) {
          // Each prompt is answered once; the text may come in two pieces.
          tail += data;
          for (std::size_t at = tail.find("to Continue"); at != std::string::npos;
               at = tail.find("to Continue", at + 1)) {
            door.Send("\r");
          }
          const std::size_t keep = std::min<std::size_t>(tail.size(), 10);
          tail.erase(0, tail.size() - keep);
        };
        const auto start = std::chrono::steady_clock::now();
        door.Send("V");
        if (!door.WaitFor("Choose Option Wanted", 600000, answer)) break;
        views.push_back(MsSince(start));
      }
    }
  }
  std::filesystem::remove_all(dir);
  if (views.empty()) {
    std::printf("  view: the door did not show the list\n");
    return;
  }
  Row("View of the whole list", Median(views), "cat + round trips", Median(floors),
      "  (" + std::to_string(pauses) + " pauses)");
}

// The door at rest: at the menu, then at a pause prompt for 52 seconds, the
// first key after that silence, and the hang-up.
void MeasureIdle(const std::string& bin, const std::string& work) {
  const std::string list = work + "/idle.txt";
  std::ofstream(list) << "999-555-0000  Bench WY               Bench Board  ~\r\n";
  const std::string dir = DoorFolder(work, "idle", list);
  Door door(bin, dir);
  if (!door.ToMenu()) {
    std::printf("Idle: the door did not reach its menu\n");
    return;
  }
  const long hz = ::sysconf(_SC_CLK_TCK);
  std::printf("The door at rest (exec to first byte %.1f ms)\n", door.first_byte_ms());
  auto quiet = [&](const char* where, int seconds) {
    const long ticks = CpuTicks(door.pid()), wakes = WakeUps(door.pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const long used = CpuTicks(door.pid()) - ticks, woke = WakeUps(door.pid()) - wakes;
    std::printf("  %-24s %d s: %ld CPU ticks (%.3f s), %ld wake-ups (%.1f per 10 s)\n", where,
                seconds, used, static_cast<double>(used) / static_cast<double>(hz), woke,
                10.0 * static_cast<double>(woke) / seconds);
  };
  quiet("at the menu", 30);
  door.Forget();
  door.Send("S");
  door.WaitFor("Search by:", 5000);
  door.Send("999\r");
  if (!door.WaitFor("to Continue", 5000)) return;
  door.WaitFor("\x1b[0m", 500);
  quiet("at a pause prompt", 52);
  door.Forget();
  const auto key = std::chrono::steady_clock::now();
  door.Send("\r");
  door.WaitFor("\x1b", 10000);
  std::printf("  first key after 52 s of silence answered in %.1f ms\n", MsSince(key));
  door.WaitFor("Choose Option Wanted", 5000);
  std::printf("  hang-up to exit %.1f ms\n", door.HangUp());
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

double MedianOfFirstPage(BenchPlatform& platform) {
  std::vector<double> times;
  platform.caller().answer = 'E';
  for (int i = 0; i < kRuns; ++i) {
    StartSession(platform);
    const auto start = std::chrono::steady_clock::now();
    qlist::ViewList();
    times.push_back(MsSince(start));
  }
  platform.caller().answer = '\r';
  return Median(times);
}

// The searches and the view's first page in-process, on `dir`'s list.
void MeasureSearches(const std::string& dir) {
  const std::string list = dir + "/BBSLIST.TXT";
  if (::chdir(dir.c_str()) != 0) return;
  std::string out;
  TimeCommand({"cat", list}, out);  // into the page cache
  out.clear();
  const double wc_ms = MedianOfCommand({"wc", "-l", list}, out);
  struct Search {
    const char* name;
    ListKey key;
    std::vector<std::string> grep;
  } rows[] = {
      {"Area-code search (999)", kAreaKey, {"grep", "-c", "^999", list}},
      {"State search (\"WY  \")", kStateKey, {"grep", "-c", "-F", "WY  ", list}},
      {"Interest-code search (~)", kCodeKey, {"grep", "-c", "-F", "~", list}},
  };
  BenchPlatform platform;
  for (const Search& row : rows) {
    const double grep_ms = MedianOfCommand(row.grep, out);
    const double ours_ms = MedianOfSearch(platform, row.key);
    char more[96];
    std::snprintf(more, sizeof more, "  grep -c %.1f ms: %.2fx  (%d found, grep %ld)", grep_ms,
                  ours_ms / grep_ms, CountMatches(row.key), std::strtol(out.c_str(), nullptr, 10));
    Row(row.name, ours_ms, "wc -l", wc_ms, more);
  }
  Row("First page of the view", MedianOfFirstPage(platform), "wc -l", wc_ms);
  gatehouse::SetPlatform(nullptr);
}

int Run(const std::string& bin_dir, const std::string& work) {
  const std::string bin = std::filesystem::absolute(bin_dir);
  ::setenv("LC_ALL", "C", 1);
  std::printf(
      "qlist benchmarks: each row a median of %d (door rows %d) against its floor measured in\n"
      "the same run; the ratios are the figures (other work on the machine slows both sides).\n",
      kRuns, kDoorRuns);
  for (const int lines : {kMillion, 4 * kMillion}) {
    const std::string dir = work + "/list" + std::to_string(lines);
    ::mkdir(dir.c_str(), 0755);
    const std::string list = dir + "/BBSLIST.TXT";
    WriteList(list, lines);
    std::printf("\nA sorted BBSLIST.TXT of %d lines (%.1f MB)\n", lines,
                static_cast<double>(std::filesystem::file_size(list)) / 1e6);
    std::printf("  %-34s %12s   %-22s %12s  %7s\n", "work", "qlist", "floor", "", "ratio");
    MeasureSearches(dir);
    if (::chdir(work.c_str()) != 0) return 1;
    MeasureAdd(bin, work, list, lines);
    if (lines == kMillion) MeasureView(bin, work, list, lines);
    std::filesystem::remove_all(dir);
  }

  const std::string big = work + "/big", small = work + "/small";
  ::mkdir(big.c_str(), 0755);
  ::mkdir(small.c_str(), 0755);
  WriteList(big + "/BBSLIST.TXT", kMillion);
  WriteList(small + "/BBSLIST.TXT", kSmallLines);
  char self[4096];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  const long big_kib = SearchPeakRssKiB(self, big, kStateKey);
  const long small_kib = SearchPeakRssKiB(self, small, kStateKey);
  std::printf("\nPeak memory (VmHWM) of one state search: %d lines %ld KiB, %d lines %ld KiB\n",
              kMillion, big_kib, kSmallLines, small_kib);
  std::filesystem::remove_all(big);
  std::filesystem::remove_all(small);

  MeasureIdle(bin, work);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows as they are measured
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "run") return Run(args[1], args[2]);
  if (args.size() == 4 && args[0] == "search") return Search(args[1], args[2], args[3]);
  std::fprintf(stderr,
               "usage: qlist_bench run BINDIR WORKDIR\n"
               "       qlist_bench search DIR first|contains KEY\n");
  return 2;
}
