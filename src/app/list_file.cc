#include "app/list_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "base/errors.h"
#include "platform/dos_path.h"
#include "platform/fd.h"

namespace qlist {

namespace {

bool IsEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

bool HasEnd(std::string_view s) {
  for (char c : s) {
    if (IsEnd(c)) return true;
  }
  return false;
}

// The end of the segment that goes on at `s`: the next end byte, or `end`.
const char* SegmentEnd(const char* s, const char* end) {
  while (s < end && !IsEnd(*s)) ++s;
  return s;
}

// The record of the segment [s, e): its leading blanks dropped.
std::string_view RecordOf(const char* s, const char* e) {
  while (s < e && *s == ' ') ++s;
  return std::string_view(s, static_cast<std::size_t>(e - s));
}

// Every record of [p, end): each segment between two ends. A segment of
// blanks only is an (empty) record when a comma ends it.
void ScanEverySegment(const char* p, const char* end, const ListKey& key,
                      const std::function<void(std::string_view)>& on_match) {
  while (p < end) {
    const char* e = SegmentEnd(p, end);
    const std::string_view record = RecordOf(p, e);
    if ((!record.empty() || (e < end && *e == ',')) && RecordMatches(record, key)) {
      on_match(record);
    }
    if (e == end) break;
    p = e + 1;
  }
}

// How common a byte is in a list of boards, higher for more common: blanks,
// digits and the hyphens of telephone numbers, then lower-case letters, then
// capitals; symbols (the interest codes) are rare.
int Commonness(unsigned char c) {
  if (c == ' ') return 6;
  if ((c >= '0' && c <= '9') || c == '-') return 5;
  if (c >= 'a' && c <= 'z') return std::strchr("etaoinsrhl", c) != nullptr ? 4 : 3;
  if (c >= 'A' && c <= 'Z') return 2;
  return 1;
}

// Finds the occurrences of a key by looking for its rarest byte with memchr,
// which runs at memory speed, and comparing the whole key around each.
class KeyFinder {
 public:
  explicit KeyFinder(std::string_view key) : key_(key) {
    for (std::size_t i = 1; i < key_.size(); ++i) {
      if (Commonness(static_cast<unsigned char>(key_[i])) <
          Commonness(static_cast<unsigned char>(key_[rare_]))) {
        rare_ = i;
      }
    }
  }

  // The first occurrence of the key in [p, end), or nullptr.
  const char* Find(const char* p, const char* end) const {
    const std::size_t k = key_.size();
    if (static_cast<std::size_t>(end - p) < k) return nullptr;
    const char* probe = p + rare_;
    const char* const last = end - (k - rare_);  // the last place the rare byte can be
    while (probe <= last) {
      const void* hit = std::memchr(probe, key_[rare_], static_cast<std::size_t>(last - probe) + 1);
      if (hit == nullptr) return nullptr;
      const char* start = static_cast<const char*>(hit) - rare_;
      if (std::memcmp(start, key_.data(), k) == 0) return start;
      probe = static_cast<const char*>(hit) + 1;
    }
    return nullptr;
  }

 private:
  std::string_view key_;
  std::size_t rare_ = 0;
};

// The same as ScanEverySegment for a key that cannot match an empty record
// and holds no end byte: the key is looked for across the whole region, and
// only the record around a hit is looked at. For the first-three rule the
// key is three bytes, the first not a blank, and a hit counts only where a
// record begins.
void ScanHits(const char* p, const char* end, const ListKey& key, const KeyFinder& finder,
              const std::function<void(std::string_view)>& on_match) {
  const bool at_start = key.rule == MatchRule::kFirstThree;
  while (p < end) {
    const char* hit = finder.Find(p, end);
    if (hit == nullptr) return;
    const char* s = hit;
    while (s > p && !IsEnd(s[-1])) --s;
    const char* e = SegmentEnd(hit + key.key.size(), end);
    const std::string_view record = RecordOf(s, e);
    // A segment holds one record: a hit past its start rules it out.
    if (!at_start || record.data() == hit) {
      if (RecordMatches(record, key)) on_match(record);
    }
    if (e == end) return;
    p = e + 1;
  }
}

// True when records can be found by looking for the key alone.
bool FoundByHits(const ListKey& key) {
  if (key.key.empty()) return false;
  if (key.rule == MatchRule::kContains) return true;
  // A shorter key matches only a record that is all key; one that begins
  // with a blank matches nothing, as a record never does.
  return key.key.size() == 3 && key.key[0] != ' ';
}

}  // namespace

std::string ListPath() { return gatehouse::ResolveDosPath(kListName); }

bool RecordMatches(std::string_view record, const ListKey& key) {
  switch (key.rule) {
    case MatchRule::kFirstThree: return record.substr(0, 3) == key.key;
    case MatchRule::kContains:
      return key.key.empty() ? !record.empty() : record.find(key.key) != std::string_view::npos;
  }
  return false;
}

void ScanRecords(int fd, const ListKey& key, const std::function<void(std::string_view)>& on_match,
                 int location) {
  if (!key.key.empty() && HasEnd(key.key)) return;  // no record holds a comma or a line end
  const bool by_hits = FoundByHits(key);
  const KeyFinder finder(key.key);
  auto window = std::make_unique<char[]>(kWindowBytes);
  char* const buf = window.get();
  std::size_t kept = 0;  // the unfinished segment carried to the front
  // The window before was one run cut at the window's size: the end that
  // follows it belongs to that piece, not to an empty record of its own; a
  // piece of blanks only that a comma ends is an (empty) record, as any
  // other segment of blanks is.
  bool cut = false;
  bool cut_blank = false;
  for (;;) {
    const ssize_t n = gatehouse::ReadSome(fd, buf + kept, kWindowBytes - kept);
    if (n < 0) gatehouse::ThrowErrno(errno, location);
    const std::size_t len = kept + static_cast<std::size_t>(n);
    const bool at_eof = n == 0;
    const std::size_t from = cut && len > 0 && IsEnd(buf[0]) ? 1 : 0;
    if (from == 1 && cut_blank && buf[0] == ',' && RecordMatches({}, key)) on_match({});
    // The region of finished segments: up to the last end in the window; at
    // the end of the file, or when one run fills the window, all of it.
    std::size_t done = len;
    cut = false;
    if (!at_eof) {
      done = 0;
      for (std::size_t i = len; i > 0; --i) {
        if (IsEnd(buf[i - 1])) {
          done = i;
          break;
        }
      }
      if (done == 0 && len == kWindowBytes) {
        done = len;
        cut = true;
        cut_blank = RecordOf(buf + from, buf + len).empty();
      }
    }
    if (done > from) {
      if (by_hits) {
        ScanHits(buf + from, buf + done, key, finder, on_match);
      } else {
        ScanEverySegment(buf + from, buf + done, key, on_match);
      }
    }
    if (at_eof) return;
    kept = len - done;
    std::memmove(buf, buf + done, kept);
  }
}

}  // namespace qlist
