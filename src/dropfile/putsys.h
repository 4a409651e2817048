// The drop-file writers, one per format.
#pragma once

namespace gatehouse {

// Writes the drop file back with the writer of `type` (a DropFileType).
// CHAIN.TXT and GTUSER.BBS are never written back. Returns false when `type`
// names no format (0: no drop file was read). A writer's failure is its
// DoorError.
bool WriteDropFile(int type);

}  // namespace gatehouse
