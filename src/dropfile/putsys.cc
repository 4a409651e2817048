#include "dropfile/putsys.h"

#include <array>

#include "door/errors.h"
#include "dropfile/callinfo_bbs.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/pcboard_sys.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/tribbs_sys.h"
#include "dropfile/userinfo_dat.h"
#include "dropfile/users_sys.h"
#include "dropfile/session.h"

namespace gatehouse {

namespace {

void WriteNothing() {}

struct WriterEntry {
  DropFormat format;
  void (*write)();
};

constexpr std::array<WriterEntry, 10> kWriters = {{
    {kPcboardSys, WritePcboardSys},
    {kUsersSys, WriteUsersSys},
    {kDoorSys, WriteDoorSys},
    {kCallinfoBbs, WriteCallinfoBbs},
    {kChainTxt, WriteNothing},
    {kDorinfoDef, WriteDorinfoDef},
    {kSfdoorsDat, WriteSfdoorsDat},
    {kUserinfoDat, WriteUserinfoDat},
    {kGtuserBbs, WriteNothing},
    {kTribbsSys, WriteTribbsSys},
}};

}  // namespace

bool WriteDropFile(int type) {
  for (const WriterEntry& w : kWriters) {
    if (w.format != type) continue;
    w.write();
    return true;
  }
  return false;
}

}  // namespace gatehouse
