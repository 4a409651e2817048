// The drop-file writers, one per format.
#pragma once

namespace gatehouse {

// Writes the drop file back with the writer of `type` (a DropFileType).
// CHAIN.TXT and GTUSER.BBS are never written back. Returns false when `type`
// names no format (0: no drop file was read). A format whose writer is not
// part of this build fails with DoorError{5 "Illegal Function Call", 0}.
bool WriteDropFile(int type);

}  // namespace gatehouse
