// Not built yet: placeholder bodies so the tree links.
#include "dropfile/textfile.h"

#include "door/errors.h"

namespace gatehouse {

void CheckDropFile(const std::string&, int) {}
DropLines::DropLines(const std::string&, int, bool, int) {}
const std::string& DropLines::operator[](int) const { static std::string e; return e; }
int ToInt(std::string_view, int) { return 0; }
Long ToLong(std::string_view, int) { return 0; }
int PortNumber(std::string_view, int) { return 0; }
int HhMmToMinutes(std::string_view, int) { return 0; }
std::string TimeNowHhMm() { return {}; }
std::string TodayMmDdYy() { return {}; }
std::string Decimal(long) { return {}; }
std::string WithSignSpace(long) { return {}; }
void WriteDropLines(const std::string&, const std::vector<std::string>&, int) {}

}  // namespace gatehouse
