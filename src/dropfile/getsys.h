// The drop-file readers, one per format.
#pragma once

#include "dropfile/session.h"

namespace gatehouse {

// Runs the reader of `format` on DropFilePath; the reader sets DropFileType.
// A format whose reader is not part of this build fails with
// DoorError{5 "Illegal Function Call", the reader's line number}.
void ReadDropFile(DropFormat format);

}  // namespace gatehouse
