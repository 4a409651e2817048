#include "app/search.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "app/box.h"
#include "base/errors.h"
#include "base/text.h"
#include "console/input.h"
#include "console/prompts.h"
#include "console/showfile.h"
#include "dropfile/session.h"
#include "platform/fd.h"
#include "screen/clreol.h"
#include "screen/display.h"

namespace qlist {

using gatehouse::DoorCls;
using gatehouse::DoorInput;
using gatehouse::DoorPrint;
using gatehouse::Session;

namespace {

// Error-trap locations of the list's reads.
constexpr int kSearchOpenLocation = 120;
constexpr int kSearchReadLocation = 121;

// Lines shown between two pauses: as many as the view's pages hold, so the
// page stands on rows 1-21 and the pause prompt on row 23 scrolls nothing
// away, on a 24-row terminal too.
constexpr int kLinesPerPause = 21;

// Shows the prompt at row 12 over the menu and reads the key the caller
// types and ends with Enter ("-1" after two minutes without Enter).
std::string AskKey(std::string_view prompt, int maxLen) {
  DoorPrint(prompt, {.fore = 6, .row = 12, .col = 10, .newLine = 1});
  return DoorInput({.maxLen = maxLen,
                    .timeout = 120,
                    .echoFore = 5,
                    .autoEnter = 0,
                    .prompt = "",
                    .echo = 1})
      .text;
}

}  // namespace

void ViewList() {
  DoorCls();
  std::string name(kListName);
  gatehouse::ShowFile(name, 1, 1);
  DoorCls();
}

void ShowMatches(const ListKey& key) {
  DoorCls();
  const gatehouse::UniqueFd list = gatehouse::OpenFd(ListPath(), O_RDONLY);
  if (!list.valid()) gatehouse::ThrowErrno(errno, kSearchOpenLocation);
  int shown = 0;
  ScanRecords(
      list.get(), key,
      [&shown](std::string_view record) {
        DoorPrint(record, {.fore = 6, .newLine = 1});
        if (++shown >= kLinesPerPause) {
          gatehouse::PressEnter();
          // The next page starts at the top of a cleared screen, as the
          // view's pages do.
          DoorCls();
          shown = 0;
        }
      },
      kSearchReadLocation);
  gatehouse::PressEnter();
  DoorCls();
}

void SearchAreaCode() {
  std::string key = AskKey("Enter the Three digit Area Code to Search by:", 3);
  ShowMatches({MatchRule::kFirstThree, std::move(key)});
}

void SearchState() {
  std::string key =
      gatehouse::UpperCase(AskKey("Enter the Two Letter State Code to Search by: (EX: MA)", 2));
  ShowMatches({MatchRule::kContains, key + "  "});
}

void SearchInterest() {
  DoorPrint(LegendText(), {.fore = 2, .row = 2, .col = 10, .newLine = 1});
  std::string key = AskKey("Enter the Code Symbol To Search by :", 1);
  ShowMatches({MatchRule::kContains, std::move(key)});
}

}  // namespace qlist
