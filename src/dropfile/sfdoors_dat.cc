#include "dropfile/sfdoors_dat.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadSfdoorsDat() { throw DoorError{err::kIllegalFunctionCall, 120}; }
void WriteSfdoorsDat() { throw DoorError{err::kIllegalFunctionCall, 0}; }

}  // namespace gatehouse
