#include "support/door_test.h"

#include "base/errors.h"
#include "door/shutdown.h"
#include "platform/serial.h"

namespace gatehouse::testing {

void DoorTest::SetUp() {
  ResetSession();
  SetPlatform(&platform);
  DoorSession& d = Session();
  d.CrLf = "\r\n";
  d.EscChar = "\x1b";
  d.SpaceChar = " ";
  d.BackspaceChar = "\b";
  d.CursorRow = 1;
  d.CursorCol = 1;
  d.DoorTitle = "Quartermoon BBS List Manager";
  d.DoorVersion = "v3.0";
  screen().SetWindow(1, 23);
}

void DoorTest::TearDown() {
  ResetSession();
  SetPlatform(nullptr);
}

void DoorTest::RemoteAnsiCaller() {
  DoorSession& d = Session();
  d.LocalMode = 0;
  d.AnsiOn = -1;
  d.ColorOn = -1;
  d.LocalDisplay = -1;
  d.BaudRate = "19200";
  d.ComPort = 1;
  d.NodeNumber = 1;
  d.UseFossil = 1;
  caller().Open(SerialOpenParams{.fossil = true});
}

void DoorTest::RemotePlainCaller() {
  RemoteAnsiCaller();
  Session().AnsiOn = 0;
  Session().ColorOn = 0;
}

void DoorTest::LocalSession() {
  DoorSession& d = Session();
  d.LocalMode = 1;
  d.AnsiOn = -1;
  d.ColorOn = -1;
  d.LocalDisplay = -1;
  d.BaudRate = "LOCAL";
  d.UserName = d.FirstName = "SysOp";
  d.StartTimeLeft = 999;
}

bool DoorTest::Ends(const std::function<void()>& body) {
  try {
    RunCall(body);
  } catch (const ProgramEnd&) {
    return true;
  }
  return false;
}

}  // namespace gatehouse::testing
