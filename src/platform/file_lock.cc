// Not built yet: placeholder bodies so the tree links.
#include "platform/file_lock.h"

#include "door/errors.h"

namespace gatehouse {

FileLock::FileLock(const std::string&) {}
FileLock::~FileLock() {}
int ReplaceFileAtomically(const std::string&, const std::string&) { return -1; }

}  // namespace gatehouse
