#include "dropfile/getsys.h"

#include <array>

#include "door/errors.h"
#include "dropfile/callinfo_bbs.h"
#include "dropfile/chain_txt.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/tribbs_sys.h"
#include "dropfile/userinfo_dat.h"
#include "dropfile/users_sys.h"

namespace gatehouse {

namespace {

struct ReaderEntry {
  DropFormat format;
  void (*read)();
};

constexpr std::array<ReaderEntry, 10> kReaders = {{
    {kPcboardSys, ReadPcboardSys},
    {kUsersSys, ReadUsersSys},
    {kDoorSys, ReadDoorSys},
    {kCallinfoBbs, ReadCallinfoBbs},
    {kChainTxt, ReadChainTxt},
    {kDorinfoDef, ReadDorinfoDef},
    {kSfdoorsDat, ReadSfdoorsDat},
    {kUserinfoDat, ReadUserinfoDat},
    {kGtuserBbs, ReadGtuserBbs},
    {kTribbsSys, ReadTribbsSys},
}};

}  // namespace

void ReadDropFile(DropFormat format) {
  for (const ReaderEntry& r : kReaders) {
    if (r.format != format) continue;
    r.read();
    return;
  }
  throw DoorError{err::kIllegalFunctionCall, 0};
}

}  // namespace gatehouse
