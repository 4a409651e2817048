#include "e2e/terminal_model.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "e2e/door_process.h"

extern char** environ;

namespace gatehouse::e2e {

namespace {

// The Python that has pyte (Debian's python3-pyte installs for it); a
// `python3` found on PATH may be another one.
std::string Python() {
  const char* python = std::getenv("QLIST_PYTHON");
  return python != nullptr ? python : "/usr/bin/python3";
}

std::string Script() {
  const char* script = std::getenv("QLIST_TERMINAL_MODEL");
  return script != nullptr ? script : QLIST_TERMINAL_MODEL_SCRIPT;
}

struct RunResult {
  int status = -1;  // exit code, -1 when it did not run or was killed
  std::string out;
  std::string err;
};

// Runs `args` with standard input from /dev/null and both outputs caught.
RunResult Run(const std::vector<std::string>& args) {
  const TempDir caught;
  const std::string out = caught.File("out"), err = caught.File("err");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  RunResult result;
  if (rc != 0) {
    result.err = "cannot start " + args[0] + ": " + std::strerror(rc);
    return result;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = caught.Read("out");
  result.err = caught.Read("err");
  return result;
}

std::vector<TerminalScreen> ParseScreens(const std::string& text) {
  std::vector<TerminalScreen> screens;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    TerminalScreen s;
    if (std::sscanf(line.c_str(), "screen %d %d %d %d", &s.rows, &s.cols, &s.cursor_row,
                    &s.cursor_col) != 4) {
      throw std::runtime_error("terminal model: unexpected output line: " + line);
    }
    for (int r = 0; r < s.rows; ++r) {
      if (!std::getline(in, line)) throw std::runtime_error("terminal model: short screen");
      s.lines.push_back(line);
    }
    screens.push_back(std::move(s));
  }
  return screens;
}

}  // namespace

std::string TerminalName(TerminalType type) {
  return type == TerminalType::kXterm ? "xterm 80x24" : "ANSI-BBS 80x25";
}

int TerminalScreen::RowOf(std::string_view text) const {
  for (std::size_t r = 0; r < lines.size(); ++r) {
    if (lines[r].find(text) != std::string::npos) return static_cast<int>(r) + 1;
  }
  return 0;
}

bool TerminalScreen::Blank() const {
  for (const std::string& line : lines) {
    if (line.find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}

std::string TerminalScreen::Dump() const {
  std::ostringstream out;
  out << rows << "x" << cols << " screen, cursor at row " << cursor_row << " column " << cursor_col
      << ":\n";
  for (std::size_t r = 0; r < lines.size(); ++r) {
    char number[24];
    std::snprintf(number, sizeof number, "%2zu|", r + 1);
    out << number << lines[r] << "\n";
  }
  return out.str();
}

std::string TerminalModelMissing() {
  static const std::string why = [] {
    const RunResult r = Run({Python(), "-c", "import pyte"});
    if (r.status == 0) return std::string();
    // The last line of what it said (a traceback ends with the error).
    std::string said = r.err.substr(0, r.err.find_last_not_of('\n') + 1);
    said = said.substr(said.find_last_of('\n') + 1);
    return "the terminal model needs " + Python() +
           " with pyte (Debian: python3-pyte): " + (said.empty() ? "it did not run" : said);
  }();
  return why;
}

std::vector<TerminalScreen> ScreensAt(std::string_view bytes, TerminalType type,
                                      const std::vector<std::size_t>& offsets,
                                      StreamEncoding encoding) {
  const TempDir folder;
  folder.Write("bytes", bytes);
  std::string at;
  for (std::size_t offset : offsets) at += (at.empty() ? "" : ",") + std::to_string(offset);
  const RunResult r =
      Run({Python(), Script(), "--terminal", type == TerminalType::kXterm ? "xterm" : "ansi-bbs",
           "--encoding", encoding == StreamEncoding::kCp437 ? "cp437" : "utf-8", "--input",
           folder.File("bytes"), "--at", at.empty() ? std::to_string(bytes.size()) : at});
  if (r.status != 0) throw std::runtime_error("terminal model failed: " + r.err);
  std::vector<TerminalScreen> screens = ParseScreens(r.out);
  const std::size_t expected = offsets.empty() ? 1 : offsets.size();
  if (screens.size() != expected) throw std::runtime_error("terminal model: screens missing");
  return screens;
}

TerminalScreen ScreenOf(std::string_view bytes, TerminalType type, StreamEncoding encoding) {
  return ScreensAt(bytes, type, {bytes.size()}, encoding).front();
}

std::vector<std::size_t> OffsetsAfter(std::string_view bytes, std::string_view needle) {
  std::vector<std::size_t> offsets;
  if (needle.empty()) return offsets;
  for (std::size_t pos = bytes.find(needle); pos != std::string_view::npos;
       pos = bytes.find(needle, pos + needle.size())) {
    offsets.push_back(pos + needle.size());
  }
  return offsets;
}

}  // namespace gatehouse::e2e
