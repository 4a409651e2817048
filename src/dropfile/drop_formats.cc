// The drop-file formats the door reads and writes back, in one table that
// start-up's reader (getsys.h) and shutdown's writer (putsys.h) share.
#include <array>

#include "base/errors.h"
#include "dropfile/callinfo_bbs.h"
#include "dropfile/chain_txt.h"
#include "dropfile/door32_sys.h"
#include "dropfile/door_sys.h"
#include "dropfile/dorinfo_def.h"
#include "dropfile/getsys.h"
#include "dropfile/pcboard_sys.h"
#include "dropfile/putsys.h"
#include "dropfile/session.h"
#include "dropfile/sfdoors_dat.h"
#include "dropfile/text_format.h"
#include "dropfile/tribbs_sys.h"
#include "dropfile/userinfo_dat.h"
#include "dropfile/users_sys.h"

namespace gatehouse {

namespace {

// One format: a text format goes through the shared loop of text_format.h;
// a binary one has its own reader and writer.
struct DropFileFormat {
  DropFormat type;
  const TextFormat* text;
  void (*read)();
  void (*write)();
};

// To add a text format: give it a DropFormat value (session.h), write its
// file as the others are (a line table in a comment, a Read from the lines
// to the session, a Write that sets the count of lines written back and the
// managed lines, and one TextFormat constant), add a row here, and teach
// start-up its name (door/startup.cc, kFormatNames).
const std::array<DropFileFormat, 11> kFormats = {{
    {kPcboardSys, nullptr, ReadPcboardSys, WritePcboardSys},
    {kUsersSys, nullptr, ReadUsersSys, WriteUsersSys},
    {kDoorSys, &kDoorSysFormat, nullptr, nullptr},
    {kCallinfoBbs, &kCallinfoBbsFormat, nullptr, nullptr},
    {kChainTxt, &kChainTxtFormat, nullptr, nullptr},
    {kDorinfoDef, &kDorinfoDefFormat, nullptr, nullptr},
    {kSfdoorsDat, &kSfdoorsDatFormat, nullptr, nullptr},
    {kUserinfoDat, &kUserinfoDatFormat, nullptr, nullptr},
    {kGtuserBbs, &kGtuserBbsFormat, nullptr, nullptr},
    {kTribbsSys, &kTribbsSysFormat, nullptr, nullptr},
    {kDoor32Sys, &kDoor32SysFormat, nullptr, nullptr},
}};

const DropFileFormat* Find(int type) {
  for (const DropFileFormat& f : kFormats) {
    if (f.type == type) return &f;
  }
  return nullptr;
}

}  // namespace

void ReadDropFile(DropFormat format) {
  const DropFileFormat* f = Find(format);
  if (f == nullptr) throw DoorError{err::kIllegalFunctionCall, 0};
  if (f->text != nullptr)
    ReadTextDropFile(*f->text);
  else
    f->read();
}

bool WriteDropFile(int type) {
  const DropFileFormat* f = Find(type);
  if (f == nullptr) return false;
  if (f->text != nullptr)
    WriteTextDropFile(*f->text);
  else
    f->write();
  return true;
}

}  // namespace gatehouse
