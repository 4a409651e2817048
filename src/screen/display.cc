// Not built yet: placeholder bodies so the tree links.
#include "screen/display.h"

#include "door/errors.h"

namespace gatehouse {

void DoorPrint(std::string&, const PrintArgs&) {}
void DoorPrint(std::string_view, const PrintArgs&) {}
void DoorNewLine(int) {}
void AnsiColorSeq(int, int, std::string&, std::string&) {}
std::string AnsiColor(int, int) { return {}; }
void StripCodePrefixes(std::string&, std::size_t) {}

}  // namespace gatehouse
