// Sorting a list file's lines in byte order, in place.
//
// A line is the bytes up to an LF; its text is those bytes without the LF
// and without one CR before it. Lines are ordered by their texts as unsigned
// bytes, equal texts keeping their order (a stable sort). Every line keeps
// its own end (CR LF or LF); a last line without an end is written with
// CR LF.
//
// A list the door keeps is sorted but for the lines appended at its end since
// the last sort. SortListFile finds those lines in the list's last
// `tail_limit` bytes, then makes one streaming pass through a fixed window
// that checks the rest is in order while it copies it to the new file with
// the appended lines merged into place; so its memory does not grow with the
// list. A list in order is only read; a list out of order elsewhere is sorted
// whole in memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace listsort {

struct SortLimits {
  std::size_t window = 256 * 1024;       // bytes read or written at a time
  std::size_t tail_limit = 1024 * 1024;  // out-of-order bytes merged in
};

// Sorts the file at `path`, replacing it through a temporary file beside it
// (written, flushed to disk and renamed over it, keeping its permission
// bits) unless it is sorted already, in which case it is left untouched.
// Returns 0, or the errno of the first failure; on failure the file is as it
// was. The caller holds the list's lock.
int SortListFile(const std::string& path, const SortLimits& limits = {});

// The sorted text of a whole list held in memory.
std::string SortedText(std::string_view data);

}  // namespace listsort
