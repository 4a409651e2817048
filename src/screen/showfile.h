// Showing a text file to the caller, 21 lines a page.
#pragma once

#include <string>

namespace gatehouse {

// `fileName` is trimmed in place. pauseAtEnd 1: PressEnter afterwards;
// mode 1: clear the screen first.
void ShowFile(std::string& fileName, int pauseAtEnd, int mode);

}  // namespace gatehouse
