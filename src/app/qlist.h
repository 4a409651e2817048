// The Quartermoon BBS List Manager: the door's application over the
// Gatehouse framework.
#pragma once

#include <string>
#include <vector>

#include "door/command_line.h"

namespace qlist {

inline constexpr const char* kDoorTitle = "Quartermoon BBS List Manager";
inline constexpr const char* kDoorVersion = "v3.0";

// The whole door for the command tail (the words after the program's name,
// joined by blanks) on the installed platform: identity, start-up, welcome,
// then the menu until the session ends. Every end of the program, the error
// trap's included, comes back here as 0; nothing escapes.
int RunQlist(const std::string& command_tail);
// The same for the command line's words, already read.
int RunQlist(const gatehouse::DoorArguments& args, const std::vector<std::string>& words);

// For the test suite only: one digit, below 7, in this environment variable
// is the welcome's wait in seconds, so that end-to-end tests need not sit
// through the real one. Boards never set it; any other value is ignored.
// The list's lock has a variable of the same kind beside it
// (gatehouse::kTestLockSecondsVariable, QLIST_TEST_LOCK_SECONDS).
inline constexpr const char* kTestWelcomeSecondsVariable = "QLIST_TEST_WELCOME_SECONDS";

// The welcome screen and its 7-second wait.
void ShowWelcome();

}  // namespace qlist
