// BBSLIST.TXT: one board per line, read as a stream of records.
//
// A record is a run of bytes ended by a comma, a CR, an LF or the end of the
// file; blanks, CRs and LFs before a record are skipped. So with a file free
// of commas a record is a line without its leading blanks, blank lines give
// no record, and a comma that follows a record's end at once (",," or a comma
// opening a line) gives an empty record. A double quote is a byte like any
// other: quotes hide no comma.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qlist {

// The list's DOS name; every open resolves it without regard to case.
inline constexpr std::string_view kListName = "BBSLIST.TXT";

// The Linux path of the list in the current directory.
std::string ListPath();

enum class MatchRule {
  kFirstThree,  // the record's first three characters equal the key
  kContains,    // the key occurs in the record; an empty key matches every
                // record that is not empty
};

struct ListKey {
  MatchRule rule = MatchRule::kContains;
  std::string key;
};

bool RecordMatches(std::string_view record, const ListKey& key);

// Reads the file open on `fd` once, front to back, through a window of
// kWindowBytes, and calls `on_match` with each record that matches `key`, in
// file order; the view is valid during the call only. Memory stays the
// window's whatever the file's size: a run longer than the window is cut into
// records of the window's size, the last piece ended by the run's own end (so
// a run of exactly the window's size is one record). A read failure throws
// DoorError at `location`; whatever `on_match` throws passes through.
inline constexpr std::size_t kWindowBytes = 64 * 1024;
void ScanRecords(int fd, const ListKey& key, const std::function<void(std::string_view)>& on_match,
                 int location);

}  // namespace qlist
