#include "dropfile/session.h"

namespace gatehouse {

namespace {
DoorSession g_session;
}  // namespace

DoorSession& Session() { return g_session; }

void ResetSession() { g_session = DoorSession{}; }

}  // namespace gatehouse
