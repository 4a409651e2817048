// Viewing the list and the three searches of the main menu. Each starts over
// the menu screen and returns to the menu with a cleared screen.
#pragma once

#include "app/list_file.h"

namespace qlist {

// V: the whole list, 21 lines a page, with a pause at the end.
void ViewList();

// S: the boards whose line starts with a three-digit area code.
void SearchAreaCode();
// L: the boards of one state: the two letters, upper-cased, followed by two
// blanks, anywhere in the line.
void SearchState();
// G: the boards carrying one interest-code symbol; the legend is shown first.
void SearchInterest();

// The common tail of the searches: clears the screen, shows every matching
// record in brown with a pause after each 23rd and at the end, clears the
// screen. A list that cannot be opened or read goes to the error trap.
void ShowMatches(const ListKey& key);

}  // namespace qlist
