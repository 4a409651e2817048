// Runs the whole door in-process, start-up to shutdown, for a caller whose
// bytes are the input: the welcome, the menu, the view, the three searches,
// adding a listing, quitting, or whatever else those bytes do, on a board's
// DOOR.SYS and one of two small lists in a scratch directory, with or
// without QSORT on the PATH, and sometimes with the list's lock held by
// another holder for the whole call. The clock is
// simulated; the caller's bytes arrive in pieces at advancing times, and when
// they run out the caller hangs up. The target works in its scratch directory
// as the door's current directory: give libFuzzer an absolute
// -artifact_prefix, or a failing input is written there and lost with it.
//
// The input: one byte of flags, then pieces of a gap byte, a length byte and
// that many of the caller's bytes.
//   flags bit 0  a plain terminal (no answer to the cursor query, "NG")
//         bit 1  5 minutes left instead of 60
//         bit 2  the call starts at 23:58 instead of 18:00
//         bit 3  the list's last line lacks its CR LF
//         bit 4  the caller hangs up 90 seconds after the last piece, not 2
//         bit 5  QSORT on the PATH: the list is sorted after every entry
//         bit 6  another holder keeps the list's lock: no entry goes in, the
//                caller is told the list is busy after its wait
//         bit 7  the second list: lines ended by LF alone, as an editor on
//                Linux leaves them, a comma and trailing blanks in one
//   gap   below 200: that many times 50 milliseconds; from 200 on: (gap - 199)
//         times 10 seconds, so the menu's 30 seconds, the inputs' 120 and the
//         300 of inactivity are met exactly
//   length  1 to 32 bytes (the byte's low five bits plus 1)
//
// Checks:
//  - the session ends through the door's own shutdown: nothing but ProgramEnd
//    leaves the door (a DoorError here is one the error trap would log), no
//    GHOUSE.ERR, and the DOOR.SYS written back;
//  - the door never runs for more than two simulated hours (the time limit
//    and the inactivity limit end every call well before);
//  - the cursor fields stay on the caller's screen (rows 1-23, columns
//    1-80) whenever the door waits;
//  - the list holds the board's lines as they were, followed by whole
//    entries only: each one a line of at most 79 printable characters (DEL,
//    a backspace, never among them) ended by CR LF, all of them found in
//    order among the caller's bytes, and no more of them than add forms were
//    shown (without a sort program on the PATH the list keeps the order of
//    appending); with QSORT, the same lines in the sort's order; with the
//    lock held, the board's list untouched;
//  - the DOOR.SYS written back reads again, for the same caller, and differs
//    from what a call that quits at once writes back only in the minutes
//    left, which lie between none and what the board gave.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "app/menu.h"
#include "app/qlist.h"
#include "base/errors.h"
#include "door/shutdown.h"
#include "door/startup.h"
#include "dropfile/getsys.h"
#include "dropfile/session.h"
#include "fuzz_platform.h"
#include "platform/serial.h"
#include "screen/clreol.h"

namespace gatehouse {
namespace {

using fuzz::ReadWhole;
using fuzz::WriteWhole;

constexpr std::int64_t kSimulatedLimitMs = 2 * 3600 * 1000;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "caller_session_fuzz: %s\n", what);
  std::abort();
}

// The simulated clock, which refuses to run past the limit: a door still
// running after two hours of its own time has lost its way out.
class BoundedClock final : public Clock {
 public:
  explicit BoundedClock(DateTime start) : sim_(start) {}
  DateTime Now() const override { return sim_.Now(); }
  std::int64_t MonotonicMs() const override { return sim_.MonotonicMs(); }
  void SleepMs(std::int64_t ms) override { Advance(ms); }
  void Advance(std::int64_t ms) {
    sim_.Advance(ms);
    if (sim_.MonotonicMs() > kSimulatedLimitMs) Fail("the door still runs after two hours");
  }

 private:
  SimClock sim_;
};

// The caller: bytes that arrive at given times, a hang-up after the last,
// and (on an ANSI terminal) the answer to the cursor-position query.
class ScriptedCaller final : public Transport {
 public:
  ScriptedCaller(BoundedClock& clock, bool answers_query)
      : clock_(clock), answers_(answers_query) {}

  void At(std::int64_t ms, std::string bytes) { script_.push_back({ms, std::move(bytes)}); }
  void HangUpAt(std::int64_t ms) { hangup_ms_ = ms; }
  std::int64_t HangupMs() const { return open_ ? hangup_ms_ : -1; }
  // How many add forms the caller was shown (the guide line sent).
  int forms_shown = 0;

  std::int64_t NextEventMs() const {
    if (!open_) return -1;
    std::int64_t next = hangup_ms_;
    if (!script_.empty() && script_.front().ms < next) next = script_.front().ms;
    return next;
  }

  int Open(const SerialOpenParams&) override {
    open_ = true;
    return kFossilSignature;
  }
  void Close() override { open_ = false; }
  bool IsOpen() const override { return open_; }
  bool Send(std::string_view bytes) override {
    if (CarrierLost()) return false;
    // The guide line may be split between two sends: look across the seam.
    std::string seen = tail_;
    seen.append(bytes);
    for (std::size_t at = seen.find(kGuideStart); at != std::string::npos;
         at = seen.find(kGuideStart, at + 1)) {
      if (at + kGuideStart.size() > tail_.size()) ++forms_shown;
    }
    tail_ = seen.substr(seen.size() > kGuideStart.size() ? seen.size() - kGuideStart.size() : 0);
    if (answers_ && bytes.find("\x1b[6n") != std::string_view::npos) Answer();
    return true;
  }
  int ReadChar() override {
    if (!open_) return -1;
    Deliver();
    if (inbox_.empty()) return -1;
    const int c = static_cast<unsigned char>(inbox_.front());
    inbox_.erase(0, 1);
    return c;
  }
  bool CharWaiting() override {
    if (!open_) return false;
    Deliver();
    return !inbox_.empty();
  }
  bool CarrierLost() override { return !open_ || clock_.MonotonicMs() >= hangup_ms_; }
  void FlushInput() override {
    Deliver();
    inbox_.clear();
  }
  int WaitFd() const override { return -1; }

 private:
  static constexpr std::string_view kGuideStart = "###-###-####  !-City";
  struct Arrival {
    std::int64_t ms;
    std::string bytes;
  };
  // The terminal's report comes a moment after the query, ahead of anything
  // scheduled later.
  void Answer() {
    const std::int64_t when = clock_.MonotonicMs() + 100;
    auto it = script_.begin();
    while (it != script_.end() && it->ms <= when) ++it;
    script_.insert(it, {when, "\x1b[1;1R"});
  }
  void Deliver() {
    while (!script_.empty() && script_.front().ms <= clock_.MonotonicMs()) {
      inbox_ += script_.front().bytes;
      script_.pop_front();
    }
  }
  BoundedClock& clock_;
  bool answers_;
  std::deque<Arrival> script_;
  std::string inbox_;
  std::string tail_;
  std::int64_t hangup_ms_ = 0;
  bool open_ = false;
};

class SessionPlatform final : public Platform {
 public:
  SessionPlatform(DateTime start, bool answers_query)
      : clock_(start), caller_(clock_, answers_query) {}
  Clock& clock() override { return clock_; }
  Transport& transport() override { return caller_; }
  LocalConsole& console() override { return console_; }
  void WaitForInput(std::int64_t timeout_ms) override {
    CheckCursor();
    const std::int64_t now = clock_.MonotonicMs();
    std::int64_t until = now + (timeout_ms > 0 ? timeout_ms : 0);
    const std::int64_t next = caller_.NextEventMs();
    if (next >= 0 && next < until) until = next > now ? next : now;
    clock_.Advance(until - now);
  }
  void WaitForLocalKey(std::int64_t timeout_ms) override {
    CheckCursor();
    clock_.Advance(timeout_ms);
  }
  void WaitForHangup(std::int64_t timeout_ms) override {
    const std::int64_t now = clock_.MonotonicMs();
    std::int64_t until = now + (timeout_ms > 0 ? timeout_ms : 0);
    const std::int64_t hangup = caller_.HangupMs();
    if (hangup > now && hangup < until) until = hangup;
    clock_.Advance(until - now);
  }
  ScriptedCaller& caller() { return caller_; }

 private:
  static void CheckCursor() {
    const DoorSession& s = Session();
    if (s.CursorRow < 1 || s.CursorRow > 23 || s.CursorCol < 1 || s.CursorCol > 80)
      Fail("the cursor fields left the caller's screen");
  }
  BoundedClock clock_;
  ScriptedCaller caller_;
  fuzz::Headless console_;
};

struct Flags {
  bool plain, short_time, near_midnight, open_last_line, late_hangup, sorting, locked, lf_list;
};

struct Piece {
  std::int64_t ms;
  std::string bytes;
};

// One call: the caller's bytes in pieces at their times, the hang-up, all
// the bytes in order, and (after the run) how many add forms were shown.
struct Call {
  std::vector<Piece> pieces;
  std::int64_t hangup_ms = 0;
  std::string typed;
  int forms_shown = 0;
};

// A board's DOOR.SYS for JOHN Q SMITH on node 7, with LF line ends (so that
// the one the door writes back, with CR LF, is told from it).
std::string BoardDoorSys(const Flags& f) {
  const char* lines[53] = {};
  lines[1] = "COM1:";
  lines[2] = "19200";
  lines[4] = "7";
  lines[6] = "Y";
  lines[10] = "JOHN Q SMITH";
  lines[15] = "110";
  lines[16] = "1234";
  lines[17] = "12/01/93";
  lines[19] = f.short_time ? "5" : "60";
  lines[20] = f.plain ? "NG" : "GR";
  lines[28] = "3";
  lines[29] = "12";
  lines[38] = "Y";
  lines[44] = "17:45";
  std::string out;
  for (int n = 1; n <= 52; ++n) {
    if (lines[n] != nullptr) out += lines[n];
    out += "\n";
  }
  return out;
}

// 26 boards: more than a page of the view and more than 23 matches for "!"
// and for "  " (the state search's key when Enter comes alone); a comma in
// one line. The second list: five boards in lines ended by LF alone, one with
// a comma and trailing blanks.
std::string BoardList(bool open_last_line, bool lf_list) {
  if (lf_list) {
    std::string list =
        "413-555-0123  Springfield MA         Pioneer Valley  =&\n"
        "617-555-0968  Boston MA              Harborside, Hub  !   \n"
        "212-555-0000  New York NY            Big Apple  #\n"
        "413-555-0456  Amherst MA             Five College Link  ?!\n"
        "206-555-8858  Seattle WA             Puget Sound Post  ~\n";
    if (open_last_line) list.pop_back();
    return list;
  }
  std::string list;
  for (int i = 0; i < 26; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%03d-555-%04d  Town %-2c %s             Board %02d BBS  !%s",
                  600 + i % 4, 1000 + i, 'A' + i % 3, i % 2 == 0 ? "MA" : "NY", i,
                  i == 5       ? "&, @"
                  : i % 3 == 0 ? "&="
                               : "#");
    list += line;
    list += "\r\n";
  }
  if (open_last_line) list.resize(list.size() - 2);
  return list;
}

const std::string& Dir() { return fuzz::ScratchDir("caller_session_fuzz"); }

// The story of the door's entry, with the door's own errors left to escape:
// where the door would hand them to the error trap, this target fails.
void RunDoor() {
  RunCall([] {
    DoorSession& s = Session();
    s.DoorTitle = qlist::kDoorTitle;
    s.DoorVersion = qlist::kDoorVersion;
    DoorStartup("QLIST.CFG /FD");
    CloseConfigFile();
    DoorCls();
    DetectAnsi();
    qlist::ShowWelcome();
    for (;;) qlist::MenuRound();
  });
}

// With CALLER_SESSION_TRACE set (to follow an input by hand): the simulated
// time at the end, the sysop's screen as the door left it and the list.
void Trace(SessionPlatform& platform) {
  std::fprintf(stderr, "ended after %lld ms; %d add forms shown\n",
               static_cast<long long>(platform.clock().MonotonicMs()),
               platform.caller().forms_shown);
  for (int row = 1; row <= 25; ++row)
    std::fprintf(stderr, "%2d|%s|\n", row, platform.console().Screen().RowText(row).c_str());
  std::fprintf(stderr, "%s", ReadWhole("BBSLIST.TXT").c_str());
  std::fprintf(stderr, "%s", ReadWhole("DOOR.SYS").c_str());
}

// An entry: at most 79 printable characters, each one typed by the caller in
// this order (from `typed_at` on, which moves past them).
void CheckEntry(std::string_view entry, const Call& call, std::size_t& typed_at) {
  if (entry.size() > 79) Fail("an entry longer than 79 characters");
  for (const char ch : entry) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c > 0x7E) Fail("an entry holds a byte nobody could type");  // DEL erases
    typed_at = call.typed.find(ch, typed_at);
    if (typed_at++ == std::string::npos) Fail("an entry holds what the caller never typed");
  }
}

// The texts of a list's lines: cut after each LF, a CR before it dropped; a
// last line without its end must not be there.
std::vector<std::string> LineTexts(const std::string& list) {
  std::vector<std::string> texts;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t lf = list.find('\n', at);
    if (lf == std::string::npos) Fail("a sorted list with a line left open");
    const std::size_t end = lf > at && list[lf - 1] == '\r' ? lf - 1 : lf;
    texts.push_back(list.substr(at, end - at));
    at = lf + 1;
  }
  return texts;
}

// A list the sort has run over: the board's lines and whole entries, in
// byte order; the entries (those lines that are not the board's) each typed
// by the caller.
void CheckSortedList(const std::string& board, const std::string& now, const Call& call) {
  std::string closed = board;
  if (!closed.empty() && closed.back() != '\n') closed += "\r\n";
  std::vector<std::string> lines = LineTexts(now);
  if (!std::is_sorted(lines.begin(), lines.end())) Fail("the sorted list is out of order");
  for (const std::string& line : LineTexts(closed)) {
    const auto it = std::find(lines.begin(), lines.end(), line);
    if (it == lines.end()) Fail("a board's line was lost in the sort");
    lines.erase(it);
  }
  for (const std::string& entry : lines) {
    std::size_t typed_at = 0;
    CheckEntry(entry, call, typed_at);
  }
  if (static_cast<int>(lines.size()) > call.forms_shown) Fail("more entries than add forms");
}

// The list: the board's lines as they were, then whole entries, each one a
// line of typed characters that the caller's bytes hold in order.
void CheckList(const std::string& board, const std::string& now, const Call& call) {
  if (now.compare(0, board.size(), board) != 0) Fail("the board's lines changed");
  std::size_t at = board.size();
  if (at < now.size() && !board.empty() && board.back() != '\n') {
    if (now.compare(at, 2, "\r\n") != 0) Fail("the open last line was not ended");
    at += 2;
  }
  int entries = 0;
  std::size_t typed_at = 0;
  while (at < now.size()) {
    const std::size_t end = now.find("\r\n", at);
    if (end == std::string::npos) Fail("an entry without its CR LF");
    CheckEntry(std::string_view(now).substr(at, end - at), call, typed_at);
    ++entries;
    at = end + 2;
  }
  if (entries > call.forms_shown) Fail("more entries than add forms");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) Fail("DOOR.SYS written back with a line not ended by CR LF");
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The DOOR.SYS written back reads again, for the same caller, and differs
// from the one a call that quits at once writes back only in the minutes
// left (line 19), which lie between none and what the board gave.
void CheckDoorSys(const std::string& board, const std::string& back, const std::string& quit,
                  int start_minutes) {
  if (back == board) Fail("the session ended without writing DOOR.SYS back");
  const std::vector<std::string> lines = Lines(back), expected = Lines(quit);
  if (lines.size() != expected.size()) Fail("DOOR.SYS written back with other lines");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i + 1 == 19) {
      const int left = std::atoi(lines[i].c_str());
      if (lines[i] != std::to_string(left) || left < 0 || left > start_minutes)
        Fail("DOOR.SYS written back with minutes left out of range");
    } else if (lines[i] != expected[i]) {
      std::fprintf(stderr, "line %zu: \"%s\", not \"%s\"\n", i + 1, lines[i].c_str(),
                   expected[i].c_str());
      Fail("the caller's bytes changed DOOR.SYS");
    }
  }
  // Read as the next door would: a fresh session, no caller yet.
  static fuzz::FuzzPlatform reader;
  SetPlatform(&reader);
  ResetSession();
  Session().DropFilePath = Dir() + "/DOOR.SYS";
  try {
    ReadDropFile(kDoorSys);
  } catch (const DoorError& e) {
    std::fprintf(stderr, "DoorError %d at %d\n", e.code, e.location);
    Fail("the door refused the DOOR.SYS it wrote back");
  } catch (const ProgramEnd&) {
    Fail("the door refused the DOOR.SYS it wrote back");
  }
  if (Session().UserName != "JOHN Q SMITH") Fail("DOOR.SYS came back for someone else");
}

// Waits for the sorts this process started (through the shell) that are
// still running. Other children (the sanitizers' symbolizer) are left be.
void WaitForSorts() {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    FILE* f = std::fopen((entry.path().string() + "/stat").c_str(), "r");
    if (f == nullptr) continue;
    char buf[256] = {};
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    int pid = 0, ppid = 0;
    char comm[64] = {}, state = 0;
    if (std::sscanf(buf, "%d %63s %c %d", &pid, comm, &state, &ppid) != 4) continue;
    const std::string name = comm;
    if (ppid == ::getpid() && (name == "(sh)" || name == "(QSORT)")) ::waitpid(pid, nullptr, 0);
  }
}

// Lays out the board's files, runs the call to its end and checks how it
// ended; the files are left as the door left them.
void RunCall(const Flags& f, Call& call) {
  WriteWhole("QLIST.CFG", "DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  WriteWhole("DOOR.SYS", BoardDoorSys(f));
  WriteWhole("BBSLIST.TXT", BoardList(f.open_last_line, f.lf_list));
  ::unlink("GHOUSE.ERR");
  ::unlink("QLIST.LOG");
  ::setenv("PATH", f.sorting ? QSORT_DIR : Dir().c_str(), 1);
  // Another holder of the list's lock: a lock of an open file of its own.
  const int holder = f.locked ? ::open("BBSLIST.TXT.LCK", O_RDWR | O_CREAT | O_CLOEXEC, 0644) : -1;
  if (f.locked && (holder < 0 || ::flock(holder, LOCK_EX | LOCK_NB) != 0)) Fail("no lock to hold");

  const DateTime start =
      f.near_midnight ? DateTime{1993, 12, 31, 23, 58, 0} : DateTime{1993, 12, 10, 18, 0, 0};
  SessionPlatform platform(start, !f.plain);
  ScriptedCaller& caller = platform.caller();
  for (const Piece& p : call.pieces) caller.At(p.ms, p.bytes);
  caller.HangUpAt(call.hangup_ms);

  ResetSession();
  SetPlatform(&platform);
  try {
    RunDoor();
  } catch (const ProgramEnd&) {
  } catch (const DoorError& e) {
    std::fprintf(stderr, "DoorError %d at %d\n", e.code, e.location);
    Fail("a runtime error reached the error trap");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", typeid(e).name(), e.what());
    Fail("an exception left the door");
  }
  SetCarrierLossHandler(nullptr);
  EnableCarrierLossEvent(false);
  if (holder >= 0) ::close(holder);
  // A sort the door stopped waiting for (its call ended meanwhile) finishes
  // before the list is looked at.
  WaitForSorts();
  call.forms_shown = caller.forms_shown;
  if (std::getenv("CALLER_SESSION_TRACE") != nullptr) Trace(platform);
  SetPlatform(nullptr);
  struct stat ignored {};
  if (::stat("GHOUSE.ERR", &ignored) == 0) Fail("the error log was written");
}

// What a call that quits at the menu writes back, once per kind of call.
const std::string& QuitAtOnceDoorSys(const Flags& f) {
  static std::map<int, std::string> written;
  const int kind = f.plain * 4 + f.short_time * 2 + f.near_midnight;  // what DOOR.SYS depends on
  auto it = written.find(kind);
  if (it != written.end()) return it->second;
  Flags quiet = f;
  quiet.late_hangup = quiet.sorting = quiet.locked = false;
  Call quit{{{10000, "q"}}, 12000, "q", 0};
  RunCall(quiet, quit);
  return written[kind] = ReadWhole("DOOR.SYS");
}

Call Parse(const std::uint8_t* data, std::size_t size, bool late_hangup) {
  Call call;
  std::int64_t when = 0;
  for (std::size_t at = 1; at < size;) {
    const std::uint8_t gap = data[at++];
    when += gap < 200 ? gap * 50 : (gap - 199) * 10000;
    if (at >= size) break;
    const std::size_t length = (data[at++] & 31) + 1;
    const std::size_t take = length < size - at ? length : size - at;
    call.pieces.push_back({when, std::string(reinterpret_cast<const char*>(data) + at, take)});
    call.typed += call.pieces.back().bytes;
    at += take;
  }
  call.hangup_ms = when + (late_hangup ? 90000 : 2000);
  return call;
}

}  // namespace
}  // namespace gatehouse

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gatehouse;
  if (size == 0) return 0;
  static const bool entered = [] {
    if (::chdir(Dir().c_str()) != 0) std::abort();
    return true;
  }();
  (void)entered;

  const Flags f{(data[0] & 1) != 0,  (data[0] & 2) != 0,  (data[0] & 4) != 0,
                (data[0] & 8) != 0,  (data[0] & 16) != 0, (data[0] & 32) != 0,
                (data[0] & 64) != 0, (data[0] & 128) != 0};
  const std::string quit = QuitAtOnceDoorSys(f);
  Call call = Parse(data, size, f.late_hangup);
  RunCall(f, call);
  const std::string board = BoardList(f.open_last_line, f.lf_list);
  const std::string list = ReadWhole("BBSLIST.TXT");
  if (f.locked) {
    if (list != board) Fail("the list changed while another holder kept its lock");
  } else if (f.sorting && list != board) {
    CheckSortedList(board, list, call);
  } else {
    CheckList(board, list, call);
  }
  CheckDoorSys(BoardDoorSys(f), ReadWhole("DOOR.SYS"), quit, f.short_time ? 5 : 60);
  SetPlatform(nullptr);
  return 0;
}
