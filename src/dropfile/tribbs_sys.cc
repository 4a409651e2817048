#include "dropfile/tribbs_sys.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadTribbsSys() { throw DoorError{err::kIllegalFunctionCall, 73}; }
void WriteTribbsSys() { throw DoorError{err::kIllegalFunctionCall, 0}; }

}  // namespace gatehouse
