// The fixture of the list manager's tests: a DoorTest whose current directory
// is a fresh temporary folder (the door keeps BBSLIST.TXT in its current
// directory), and helpers to read what the caller was sent.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/door_test.h"

namespace qlist::testing {

using gatehouse::testing::Sec;
using gatehouse::testing::Visible;

inline void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines joined with CR LF, each one ended by it.
inline std::string CrLfText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// The folder of the built programs, as ctest passes it.
inline std::string BinDir() {
  const char* dir = std::getenv("QLIST_BIN_DIR");
  return dir != nullptr ? dir : "";
}

class ListTest : public gatehouse::testing::DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    old_dir_ = std::filesystem::current_path();
    char templ[] = "/tmp/qlist_app_XXXXXX";
    dir_ = ::mkdtemp(templ);
    std::filesystem::current_path(dir_);
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    // The sort is not found unless a test puts it on the PATH.
    ::setenv("PATH", "/nonexistent", 1);
    RemoteAnsiCaller();
    s().DropFileType = gatehouse::kChainTxt;  // shutdown writes nothing back
    GiveTime(60);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    std::filesystem::current_path(old_dir_);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
    DoorTest::TearDown();
  }

  void GiveTime(int minutes) {
    const gatehouse::DateTime t = platform.sim().Now();
    s().DoorStartMinute = s().LogonMinute = t.hour * 60 + t.minute;
    s().StartTimeLeft = s().TimeLeft = minutes;
  }

  std::int64_t Now() { return platform.sim().MonotonicMs(); }

  // A row of the local screen without its trailing blanks.
  std::string Row(int row) {
    std::string text = screen().RowText(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  // Puts the built QSORT on the PATH (the shell of the sort command needs
  // /bin for nothing: QSORT is run by name).
  void SortOnPath() { ::setenv("PATH", (BinDir() + ":/usr/bin:/bin").c_str(), 1); }

  void WriteList(std::string_view content, const std::string& name = "BBSLIST.TXT") {
    WriteFile(name, content);
  }
  std::string List(const std::string& name = "BBSLIST.TXT") { return ReadFile(name); }

  // What the caller received since the last call.
  std::string TakeSent() {
    std::string out = caller().sent;
    caller().sent.clear();
    return out;
  }

  std::string dir_;

 private:
  std::filesystem::path old_dir_;
  std::string old_path_;
};

// The caller's bytes as a list of readable events:
//   "cls"               a clear screen (ESC[2J with or without ESC[H, or a
//                       form feed)
//   "r;c:text"          a positioned print in brown (the searches' lines)
//   "pause"             the Press (ENTER) prompt
//   "exit?"             the Press (ENTER) ... or (E) to Exit prompt
// Everything else (positioning of empty prints, colours of prompts, line
// ends) is left out.
inline std::vector<std::string> Events(std::string_view sent) {
  std::vector<std::string> events;
  const std::string brown = "\x1b[0;33;40m";
  std::size_t i = 0;
  while (i < sent.size()) {
    const std::string_view rest = sent.substr(i);
    if (rest.substr(0, 4) == "\x1b[2J" || rest[0] == '\f') {
      events.push_back("cls");
      i += rest[0] == '\f' ? 1 : rest.substr(0, 7) == "\x1b[2J\x1b[H" ? 7 : 4;
      continue;
    }
    if (rest.substr(0, 7) == "Press (") {
      const std::size_t cont = rest.find("to Continue");
      const bool exit = cont != std::string_view::npos && rest.substr(cont + 11, 5) == " or (";
      events.push_back(exit ? "exit?" : "pause");
      i += cont == std::string_view::npos ? 7 : cont + 11;
      continue;
    }
    if (rest.substr(0, 2) == "\x1b[") {
      const std::size_t f = rest.find('f');
      const std::size_t semi = rest.find(';');
      if (f != std::string_view::npos && semi < f && f < 10 &&
          rest.substr(f + 1, brown.size()) == brown) {
        const std::size_t text_at = f + 1 + brown.size();
        const std::size_t end = rest.find("\x1b[0m", text_at);
        if (end != std::string_view::npos) {
          events.push_back(std::string(rest.substr(2, semi - 2)) + ";" +
                           std::string(rest.substr(semi + 1, f - semi - 1)) + ":" +
                           std::string(rest.substr(text_at, end - text_at)));
          i += end + 4;
          continue;
        }
      }
    }
    ++i;
  }
  return events;
}

}  // namespace qlist::testing
