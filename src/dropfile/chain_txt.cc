#include "dropfile/chain_txt.h"

#include "door/errors.h"

namespace gatehouse {

// Not part of this build yet: the call goes to the error trap.
void ReadChainTxt() { throw DoorError{err::kIllegalFunctionCall, 130}; }
void ReadGtuserBbs() { throw DoorError{err::kIllegalFunctionCall, 45}; }

}  // namespace gatehouse
