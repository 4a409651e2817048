// The two ways a shared file is written whole or not at all: replaced
// through a temporary file, or appended to in one write.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace gatehouse {

// Writes `data` to a temporary file beside `path` and renames it over
// `path`, keeping the old file's permission bits (0644 for a new file).
// Returns 0, or the errno of the first failure; on failure (a full disk, a
// file-size limit) nothing changes and no temporary file is left. A hang-up,
// interrupt, terminate or quit signal that comes meanwhile is held until the
// replace is done. The temporary file is named "<name>.gatehouse-XXXXXX" and
// locked by its writer for as long as it exists; stale ones of `path` (left
// by a writer that was killed) are removed first.
int ReplaceFileAtomically(const std::string& path, const std::string& data);

// The same, for contents too large to hold: `write_contents` writes them to
// the temporary file's descriptor and returns 0, or an errno that fails the
// replace.
int ReplaceFileWith(const std::string& path, const std::function<int(int fd)>& write_contents);

// Removes the temporary files of `path` that no living writer holds: those
// that a writer killed in the middle of a replace left beside the file (or
// beside the file a symbolic link at `path` points to). Files of other names,
// and temporary files this user may not open, are left alone.
void RemoveStaleTemporaries(const std::string& path);

// Appends `data` to the file open on `fd` (opened with O_APPEND) in one write.
// A write that fails or falls short is undone: the file is cut back to where
// the write began, unless another writer has appended behind it meanwhile.
// Returns 0, or the errno (ENOSPC for a write that fell short).
int AppendInOneWrite(int fd, std::string_view data);

}  // namespace gatehouse
