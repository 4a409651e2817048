#include "app/list_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "door/errors.h"
#include "platform/dos_path.h"

namespace qlist {

namespace {

bool IsEnd(char c) { return c == ',' || c == '\r' || c == '\n'; }

bool HasEnd(std::string_view s) {
  for (char c : s) {
    if (IsEnd(c)) return true;
  }
  return false;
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
    const char* e = p;
    while (e < end && !IsEnd(*e)) ++e;
    const std::string_view record = RecordOf(p, e);
    if ((!record.empty() || (e < end && *e == ',')) && RecordMatches(record, key)) {
      on_match(record);
    }
    if (e == end) break;
    p = e + 1;
  }
}

// The same for a key that cannot match an empty record and holds no end
// character: the key is looked for across the whole region, and only the
// records around a hit are looked at.
void ScanHits(const char* p, const char* end, const ListKey& key,
              const std::function<void(std::string_view)>& on_match) {
  const std::string& k = key.key;
  while (p < end) {
    const void* found = memmem(p, static_cast<std::size_t>(end - p), k.data(), k.size());
    if (found == nullptr) return;
    const char* hit = static_cast<const char*>(found);
    const char* s = hit;
    while (s > p && !IsEnd(s[-1])) --s;
    const char* e = hit + k.size();
    while (e < end && !IsEnd(*e)) ++e;
    const std::string_view record = RecordOf(s, e);
    if (RecordMatches(record, key)) on_match(record);
    if (e == end) return;
    p = e + 1;
  }
}

}  // namespace

std::string ListPath() { return gatehouse::ResolveDosPath(kListName); }

bool RecordMatches(std::string_view record, const ListKey& key) {
  switch (key.rule) {
    case MatchRule::kFirstThree:
      return record.substr(0, 3) == key.key;
    case MatchRule::kContains:
      return key.key.empty() ? !record.empty() : record.find(key.key) != std::string_view::npos;
  }
  return false;
}

void ScanRecords(int fd, const ListKey& key, const std::function<void(std::string_view)>& on_match,
                 int location) {
  if (!key.key.empty() && HasEnd(key.key)) return;  // no record holds a comma or a line end
  const bool by_hits = !key.key.empty();
  auto window = std::make_unique<char[]>(kWindowBytes);
  char* const buf = window.get();
  std::size_t kept = 0;  // the unfinished segment carried to the front
  // The window before was one run cut at the window's size: the end that
  // follows it belongs to that piece, not to an empty record of its own.
  bool cut = false;
  for (;;) {
    ssize_t n;
    do {
      n = ::read(fd, buf + kept, kWindowBytes - kept);
    } while (n < 0 && errno == EINTR);
    if (n < 0) gatehouse::ThrowErrno(errno, location);
    const std::size_t len = kept + static_cast<std::size_t>(n);
    const bool at_eof = n == 0;
    const std::size_t from = cut && len > 0 && IsEnd(buf[0]) ? 1 : 0;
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
      }
    }
    if (done > from) {
      if (by_hits) {
        ScanHits(buf + from, buf + done, key, on_match);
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
