#include "dropfile/chain_txt.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "base/errors.h"
#include "dropfile/session.h"
#include "dropfile/textfile.h"
#include "platform/platform.h"

namespace gatehouse {

namespace {

// ---------------------------------------------------------------- CHAIN.TXT

constexpr int kChainLines = 29;
constexpr int kChainLocation = 130;  // the reader's number in the error log

constexpr int kChainTimeLine = 16;  // seconds left

// How one CHAIN.TXT line is read into the session record.
struct ChainLine {
  int line;
  void (*read)(DoorSession&, const std::string&);
};

// Minutes from the seconds left, the remainder dropped, in the range of the
// minutes field.
int WholeMinutes(const std::string& seconds) {
  const Long minutes = ToLong(seconds) / 60;
  return static_cast<int>(std::clamp<Long>(minutes, std::numeric_limits<std::int16_t>::min(),
                                           std::numeric_limits<std::int16_t>::max()));
}

// The lines the door uses, in file order; every other line is ignored.
constexpr std::array<ChainLine, 9> kChainTable = {{
    {3, [](DoorSession& s, const std::string& v) { s.UserName = v; }},
    {8, [](DoorSession& s, const std::string& v) { s.LastCallDate = v; }},
    {11, [](DoorSession& s, const std::string& v) { s.SecurityLevel = ToLong(v); }},
    // ANSI: any "1" in the line turns colour on; otherwise it stays as it was.
    {14,
     [](DoorSession& s, const std::string& v) {
       if (v.find('1') != std::string::npos) s.ColorOn = -1;
     }},
    {16, [](DoorSession& s, const std::string& v) { s.StartTimeLeft = WholeMinutes(v); }},
    // Connect speed; "KB" (the board's own keyboard) is a local call.
    {20,
     [](DoorSession& s, const std::string& v) {
       s.BaudRate = v.find("KB") != std::string::npos ? "LOCAL" : v;
     }},
    {21, [](DoorSession& s, const std::string& v) { s.ComPort = ToInt(v); }},
    {27, [](DoorSession& s, const std::string& v) { s.Uploads = ToLong(v); }},
    {29, [](DoorSession& s, const std::string& v) { s.Downloads = ToLong(v); }},
}};

// --------------------------------------------------------------- GTUSER.BBS

constexpr int kGtuserLocation = 45;

// The security level coded by the first character of the line.
Long LevelOf(unsigned char c) {
  if (c >= '0' && c <= '9') return 110 - c;  // 62 down to 53
  if (c >= 'A' && c <= 'Z') return 117 - c;  // 52 down to 27
  if (c >= 'a' && c <= 'z') return 123 - c;  // 26 down to 1
  return 63;
}

// The blank positions that cut the GTUSER.BBS line into its words. Each is
// the next blank after the one before; after the sixth one character is
// skipped before searching. A blank that is not there is the end of the line,
// so the words after it read as empty.
class GtuserWords {
 public:
  explicit GtuserWords(const std::string& line) : line_(line) {
    std::size_t from = 0;
    for (std::size_t k = 0; k < cuts_.size(); ++k) {
      cuts_[k] = NextBlank(from);
      from = cuts_[k] + (k == 5 ? 2 : 1);
    }
  }
  // The word between blank n and blank n + 1 (1-based, as s1..s9), from the
  // first blank on, trimmed.
  std::string Word(int n) const {
    const std::size_t a = cuts_[static_cast<std::size_t>(n - 1)];
    const std::size_t b = cuts_[static_cast<std::size_t>(n)];
    if (a >= line_.size() || b <= a) return "";
    return TrimBlanks(std::string_view(line_).substr(a, b - a));
  }

 private:
  std::size_t NextBlank(std::size_t from) const {
    if (from >= line_.size()) return line_.size();
    const std::size_t at = line_.find(' ', from);
    return at == std::string::npos ? line_.size() : at;
  }
  const std::string& line_;
  std::array<std::size_t, 9> cuts_{};
};

// The speed word: "port,connect" or just the connect speed; a word holding
// LOCAL is a call at the board's console.
void ReadSpeedWord(DoorSession& s, const std::string& word) {
  const std::size_t comma = word.find(',');
  if (comma == std::string::npos) {
    s.BaudRate = word;
  } else {
    const std::string port = word.substr(0, comma);
    s.PortSpeed = port.substr(std::min(port.find_first_not_of(' '), port.size()));
    const std::string connect = word.substr(comma + 1);
    s.BaudRate = connect.substr(0, connect.find_last_not_of(' ') + 1);
  }
  if (word.find("LOCAL") != std::string::npos) s.BaudRate = "LOCAL";
}

// ";" stands for a blank inside a name.
std::string NameWord(std::string word) {
  std::replace(word.begin(), word.end(), ';', ' ');
  return word;
}

void ReadChain(const DropText& t, DoorSession& s) {
  for (const ChainLine& rule : kChainTable) rule.read(s, t[rule.line]);
  s.LocalDisplay = -1;
  s.NodeNumber = 1;
  LogonNow(s);
}

void ReadGtuser(const DropText& t, DoorSession& s) {
  const std::string line = t[1];
  if (line.empty()) throw DoorError{err::kInputPastEnd, kGtuserLocation};
  const GtuserWords words(line);

  s.SecurityLevel = LevelOf(static_cast<unsigned char>(line[0]));
  s.FirstName = words.Word(1);
  s.LastName = NameWord(words.Word(2));
  s.UserName = s.FirstName + " " + s.LastName;
  ReadSpeedWord(s, words.Word(4));
  if (words.Word(5) == "ANSI") s.ColorOn = -1;
  s.LastCallDate = words.Word(6);
  const int first_time = ToInt(words.Word(7));
  const int second_time = ToInt(words.Word(8));

  s.LogonTime = line.size() > 5 ? line.substr(line.size() - 5) : line;
  s.LogonMinute = HhMmToMinutes(s.LogonTime);
  // The minutes the caller has spent on the board since logging on; a call
  // that began before midnight counts across it.
  const DateTime now = Plat().clock().Now();
  int spent = now.hour * 60 + now.minute - s.LogonMinute;
  if (spent < 0) spent += 1440;
  // The door's own figure: beyond the minutes field it is an overflow.
  const long left = static_cast<long>(std::min(first_time, second_time)) - spent;
  if (left < std::numeric_limits<std::int16_t>::min() ||
      left > std::numeric_limits<std::int16_t>::max()) {
    throw DoorError{err::kOverflow, kGtuserLocation};
  }
  s.StartTimeLeft = static_cast<int>(left);
  s.LocalDisplay = -1;
  s.TimesOn = 1;  // the file has no count of calls
}

}  // namespace

const TextFormat kChainTxtFormat = {kChainTxt,     kChainLocation, kChainLines, kChainTimeLine,
                                    /*trim=*/true, ReadChain,      nullptr};

const TextFormat kGtuserBbsFormat = {kGtuserBbs,    kGtuserLocation, 1,      1,
                                     /*trim=*/true, ReadGtuser,      nullptr};

}  // namespace gatehouse
