// Not built yet: placeholder bodies so the tree links.
#include "door/startup.h"

#include "door/errors.h"

namespace gatehouse {

void DoorStartup(const std::string&) {}
void CloseConfigFile() {}
std::string ExpandDropPathVariables(const std::string& p) { return p; }

}  // namespace gatehouse
