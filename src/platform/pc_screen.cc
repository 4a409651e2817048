// Not built yet: placeholder bodies so the tree links.
#include "platform/pc_screen.h"

#include "door/errors.h"

namespace gatehouse {

PcScreen::PcScreen() {}
void PcScreen::Write(std::string_view) {}
void PcScreen::PutCell(int, int, std::uint8_t, std::uint8_t) {}
Cell PcScreen::At(int, int) const { return {}; }
void PcScreen::Teletype(std::uint8_t) {}
void PcScreen::SetCursor(int, int) {}
void PcScreen::SetWindow(int, int) {}
void PcScreen::ClearWindow() {}
void PcScreen::ClearAll() {}
void PcScreen::NewLine() {}
std::string PcScreen::RowText(int) const { return {}; }
bool PcScreen::operator==(const PcScreen&) const { return true; }

}  // namespace gatehouse
