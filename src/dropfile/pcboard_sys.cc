#include "dropfile/pcboard_sys.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadPcboardSys() { throw DoorError{err::kIllegalFunctionCall, 50}; }
void WritePcboardSys() { throw DoorError{err::kIllegalFunctionCall, 0}; }

}  // namespace gatehouse
