#include "dropfile/getsys.h"

#include <array>

#include "door/errors.h"
#include "dropfile/door_sys.h"

namespace gatehouse {

namespace {

struct ReaderEntry {
  DropFormat format;
  void (*read)();  // nullptr: not part of this build
  int location;    // the reader's line number in the error log
};

constexpr std::array<ReaderEntry, 10> kReaders = {{
    {kPcboardSys, nullptr, 50},
    {kUsersSys, nullptr, 0},
    {kDoorSys, ReadDoorSys, 30},
    {kCallinfoBbs, nullptr, 20},
    {kChainTxt, nullptr, 130},
    {kDorinfoDef, nullptr, 40},
    {kSfdoorsDat, nullptr, 120},
    {kUserinfoDat, nullptr, 75},
    {kGtuserBbs, nullptr, 45},
    {kTribbsSys, nullptr, 73},
}};

}  // namespace

void ReadDropFile(DropFormat format) {
  for (const ReaderEntry& r : kReaders) {
    if (r.format != format) continue;
    if (r.read == nullptr) throw DoorError{err::kIllegalFunctionCall, r.location};
    r.read();
    return;
  }
  throw DoorError{err::kIllegalFunctionCall, 0};
}

}  // namespace gatehouse
