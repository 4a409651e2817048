// The fixture of the framework's unit tests: a fresh session record on a
// FakePlatform, with the constants start-up would set.
#pragma once

#include <gtest/gtest.h>

#include "dropfile/session.h"
#include "support/fake_platform.h"

namespace gatehouse::testing {

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A remote caller with ANSI and colour, the local display on, the port
  // open (the scripted caller), rows 1-23 as the local text window.
  void RemoteAnsiCaller();
  // A caller on a plain terminal: no ANSI, no colour.
  void RemotePlainCaller();
  // A LOCAL session at the console.
  void LocalSession();

  // Runs `body` as the door runs a call (a CallEnd becomes the shutdown);
  // returns true when it ended the program (ProgramEnd).
  bool Ends(const std::function<void()>& body);

  FakePlatform platform;
  ScriptedTransport& caller() { return platform.caller(); }
  ScriptedConsole& local() { return platform.local(); }
  PcScreen& screen() { return platform.screen(); }
  DoorSession& s() { return Session(); }
};

}  // namespace gatehouse::testing
