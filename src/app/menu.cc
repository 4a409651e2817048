#include "app/menu.h"

#include "app/add_listing.h"
#include "app/box.h"
#include "app/list_file.h"
#include "app/search.h"
#include "console/input.h"
#include "door/shutdown.h"
#include "door/sysop_log.h"
#include "dropfile/session.h"
#include "platform/platform.h"
#include "screen/clreol.h"
#include "screen/display.h"
#include "screen/file_tests.h"

namespace qlist {

using gatehouse::DoorCls;
using gatehouse::DoorPrint;

namespace {

// Where the caller is, for the sysop's list of running calls.
void At(const char* place) { gatehouse::Plat().console().SetActivity(place); }

[[noreturn]] void Quit() {
  DoorCls();
  gatehouse::DoorShutdown("Y");
}

[[noreturn]] void ListMissing() {
  gatehouse::SysopLog(gatehouse::LogPath(ListPath()),
                      "the list is missing from the door's folder; the caller was sent back "
                      "to the board (put BBSLIST.TXT there, even empty)");
  DoorCls();
  DoorPrint("ERROR : BBSLIST.TXT is MISSING!!! INFORM SYSOP!",
            {.fore = 4, .row = 10, .col = 10, .newLine = 1});
  gatehouse::DoorShutdown("Y");
}

}  // namespace

void Dispatch(const std::string& choice) {
  if (choice.size() != 1) return;
  switch (choice[0]) {
    case 'Q':
    case 'q': Quit();
    case 'V':
    case 'v':
      At("viewing the list");
      ViewList();
      return;
    case 'A':
    case 'a':
      At("adding a listing");
      AddListing();
      return;
    case 'S':
    case 's':
      At("searching by area code");
      SearchAreaCode();
      return;
    case 'L':
    case 'l':
      At("searching by state");
      SearchState();
      return;
    case 'G':
    case 'g':
      At("searching by interest code");
      SearchInterest();
      return;
    default: return;
  }
}

void MenuRound() {
  At("at the menu");
  DoorCls();
  DoorPrint(MenuText(), {.fore = 6, .row = 2, .col = 10, .newLine = 1});
  const std::string choice =
      gatehouse::DoorInput(
          {.maxLen = 1, .timeout = 30, .echoFore = 6, .autoEnter = 1, .prompt = "", .echo = 0})
          .text;
  if (gatehouse::FileMissing(ListPath()) != 0) ListMissing();
  Dispatch(choice);
}

}  // namespace qlist
