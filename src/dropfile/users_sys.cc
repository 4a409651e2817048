#include "dropfile/users_sys.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadUsersSys() { throw DoorError{err::kIllegalFunctionCall, 0}; }
void WriteUsersSys() { throw DoorError{err::kIllegalFunctionCall, 0}; }

}  // namespace gatehouse
