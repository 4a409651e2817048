// The double-lined boxes of the list manager: the main menu and the legend of
// interest codes. Both are one text of ten CR LF lines plus one more CR LF,
// meant for one DoorPrint at row 2, column 10: the first line starts 3 blanks
// in and the others 12, so the box's left edge stands at column 13.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qlist {

// The box around seven inner texts of exactly 38 characters: the title, a
// single rule, then six lines.
std::string BoxText(const std::array<std::string_view, 7>& inner);

// The main menu.
const std::string& MenuText();
// The interest codes the searches and the add form explain.
const std::string& LegendText();

}  // namespace qlist
