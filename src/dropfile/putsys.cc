#include "dropfile/putsys.h"

#include <array>

#include "door/errors.h"
#include "dropfile/door_sys.h"
#include "dropfile/session.h"

namespace gatehouse {

namespace {

void WriteNothing() {}

struct WriterEntry {
  DropFormat format;
  void (*write)();  // nullptr: not part of this build
};

constexpr std::array<WriterEntry, 10> kWriters = {{
    {kPcboardSys, nullptr},
    {kUsersSys, nullptr},
    {kDoorSys, WriteDoorSys},
    {kCallinfoBbs, nullptr},
    {kChainTxt, WriteNothing},
    {kDorinfoDef, nullptr},
    {kSfdoorsDat, nullptr},
    {kUserinfoDat, nullptr},
    {kGtuserBbs, WriteNothing},
    {kTribbsSys, nullptr},
}};

}  // namespace

bool WriteDropFile(int type) {
  for (const WriterEntry& w : kWriters) {
    if (w.format != type) continue;
    if (w.write == nullptr) throw DoorError{err::kIllegalFunctionCall, 0};
    w.write();
    return true;
  }
  return false;
}

}  // namespace gatehouse
