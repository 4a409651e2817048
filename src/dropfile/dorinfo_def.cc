#include "dropfile/dorinfo_def.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadDorinfoDef() { throw DoorError{err::kIllegalFunctionCall, 40}; }
void WriteDorinfoDef() { throw DoorError{err::kIllegalFunctionCall, 0}; }

}  // namespace gatehouse
