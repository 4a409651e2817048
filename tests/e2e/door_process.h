// Starts the built door as a board would, with the caller on a socket as its
// standard input/output, and plays the caller's part.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace gatehouse::e2e {

// The folder of the built programs (set by ctest) and of the examples.
std::string BinDir();
std::string ExamplesDir();

// The minute of the day now, by the wall clock, as boards stamp drop files.
int MinuteOfDay();

// A minute of the day as HH:MM (wrapping at midnight either way).
std::string HhMm(int minute);

// A fresh temporary folder, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view content) const;
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
};

// A pseudo-terminal standing in for a serial port: the door opens the slave
// by the path it finds in the environment variable `variable`
// (GATEHOUSE_COM<n>), the test plays the caller on the master.
struct PseudoPort {
  std::string variable;
};

// Another account for the door to run as, so that a folder's permissions
// hold even when the tests run as root.
struct RunAs {
  uid_t uid;
  gid_t gid;
};

// The caller on a socket the way a board that speaks telnet itself hands it
// over: a loopback TCP connection (`tcp`) or a socket pair, as the door's
// standard input/output, or (`handle` 3 or more) handed down as that
// descriptor number with standard input/output on /dev/null.
struct CallerSocket {
  bool tcp = false;
  int handle = -1;
  // What runs: a name in BinDir, or an absolute path (a board's wrapper).
  std::string program = "qlist";
};

class DoorProcess {
 public:
  // Runs `program` (a name in BinDir, or an absolute path) with `args` in
  // `dir`; the caller's end of a socketpair is kept here, the door's end is
  // its fd 0 and 1.
  // Standard error goes to a file in `dir` named "stderr.log". PATH is
  // BinDir, /usr/bin and /bin unless `env` sets it.
  DoorProcess(const std::string& dir, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env = {},
              const std::string& program = "qlist");
  // The same, the door running as the account `as`.
  DoorProcess(const std::string& dir, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env, const std::string& program,
              const RunAs& as);
  // Runs qlist with its standard input and output on /dev/null and the
  // caller on `port`: the master side is kept here (HangUp closes it), the
  // slave stays open here too until destruction, so the master never reads
  // as hung up before the door has opened the slave.
  DoorProcess(const std::string& dir, const std::vector<std::string>& args,
              std::map<std::string, std::string> env, const PseudoPort& port);
  // Runs qlist with the caller on `socket`; its caller's end is kept here.
  DoorProcess(const std::string& dir, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env, const CallerSocket& socket);
  ~DoorProcess();
  DoorProcess(const DoorProcess&) = delete;
  DoorProcess& operator=(const DoorProcess&) = delete;

  // Reads until everything received contains `needle` (searching from
  // `from`), or `timeout_ms` passes. Returns the position after the needle,
  // or std::string::npos.
  std::size_t WaitFor(std::string_view needle, int timeout_ms = 15000, std::size_t from = 0);
  // Reads whatever arrives for `ms` milliseconds (less once the door's
  // output has ended).
  void Drain(int ms);
  void Send(std::string_view bytes);
  // Answers the door's cursor-position query the way an ANSI terminal does
  // (the cursor at column 1); from then on every further query (the door's
  // UTF-8 probe) is answered as a code page 437 terminal answers it, with
  // the cursor two columns on.
  bool AnswerAnsiQuery(int timeout_ms = 15000);
  // Closes the caller's end: the caller hangs up.
  void HangUp();
  // Waits for the door to end, and reads what it sent up to the end of its
  // output; its exit code, or -1 when it had to be killed after
  // `timeout_ms`.
  int Wait(int timeout_ms = 15000);

  pid_t pid() const { return pid_; }
  // The slave side of the pseudo port, as this side holds it; -1 without one.
  int port_slave_fd() const { return port_slave_fd_; }
  const std::string& received() const { return received_; }

 private:
  // Starts `program` with `door_fd` as its fd 0 and 1.
  // With `handle_fd` >= 0 it is also handed down as descriptor `handle`.
  void Spawn(const std::string& dir, const std::vector<std::string>& args,
             const std::map<std::string, std::string>& env, const std::string& program, int door_fd,
             int handle_fd = -1, int handle = -1, const RunAs* as = nullptr);
  bool ReadSome(int timeout_ms);
  void AnswerFurtherQueries();
  pid_t pid_ = -1;
  int fd_ = -1;
  int port_slave_fd_ = -1;
  bool exited_ = false;
  // The door's end of the connection is closed: nothing more will arrive.
  bool output_ended_ = false;
  int status_ = 0;
  std::string received_;
  // Queries before this offset of received_ are answered; npos: none are
  // answered here.
  std::size_t answered_to_ = std::string::npos;
};

// CPU time (user + system) of a process in clock ticks, from /proc/PID/stat.
long CpuTicks(pid_t pid);

}  // namespace gatehouse::e2e
