#include "dropfile/callinfo_bbs.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadCallinfoBbs() { throw DoorError{err::kIllegalFunctionCall, 20}; }
void WriteCallinfoBbs() { throw DoorError{err::kIllegalFunctionCall, 0}; }

}  // namespace gatehouse
