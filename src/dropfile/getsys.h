// The drop-file readers, one per format.
#pragma once

#include "dropfile/session.h"

namespace gatehouse {

// Runs the reader of `format` on DropFilePath; the reader sets DropFileType.
// A value that names no format fails with DoorError{5 "Illegal Function
// Call", 0}.
void ReadDropFile(DropFormat format);

}  // namespace gatehouse
