// The signals a running door reacts to. InstallSignalHandlers ignores
// SIGPIPE, so a write to a vanished caller fails with EPIPE instead of
// killing the door, and SIGXFSZ, so a write beyond the file-size limit fails
// with EFBIG instead; it turns SIGHUP and SIGTERM into a hang-up flag that
// the caller's transport reports as a lost carrier (and that line input
// checks itself in a LOCAL session, which has no carrier). The handlers only
// set the flag; the door acts on it at its next carrier check. SIGWINCH sets
// a flag of its own: the sysop's terminal is drawn again at its new size.
#pragma once

namespace gatehouse {

// Ignores SIGPIPE and turns SIGHUP and SIGTERM into a lost carrier (seen by
// the transport's CarrierLost). Call once, early in main.
void InstallSignalHandlers();

// True once SIGHUP or SIGTERM has arrived since the handlers were installed
// (or since ClearHangupSignal).
bool HangupSignalled();

// Forgets a hang-up signal; for tests.
void ClearHangupSignal();

// True once when the terminal's size changed (SIGWINCH) since the last call.
bool TakeWindowChange();

// A descriptor that turns readable when a hang-up signal arrives, for waits
// in poll() that must end at once (a signal that came just before the wait
// began is not lost); -1 before the handlers are installed.
int HangupWaitFd();

// A descriptor that turns readable when the terminal's size changes, so a
// wait in poll() wakes for a resize that came just before it began; emptied
// by TakeWindowChange. -1 before the handlers are installed.
int WindowChangeWaitFd();

}  // namespace gatehouse
