#include "dropfile/userinfo_dat.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadUserinfoDat() { throw DoorError{err::kIllegalFunctionCall, 75}; }
void WriteUserinfoDat() { throw DoorError{err::kIllegalFunctionCall, 0}; }

}  // namespace gatehouse
