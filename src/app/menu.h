// The main menu of the list manager.
#pragma once

#include <string>

namespace qlist {

// One round of the menu: clears the screen, draws the box, reads one key
// (30 seconds, no echo, no Enter needed), checks that the list exists and
// runs the chosen option. Returns to be called again; quitting, a missing
// list and every other end of the session end the program (ProgramEnd).
void MenuRound();

// Runs the option of the menu key `choice` (either case); an unknown key,
// the time-out result "-1" among them, does nothing.
void Dispatch(const std::string& choice);

}  // namespace qlist
