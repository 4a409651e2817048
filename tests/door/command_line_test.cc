#include "door/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace gatehouse {
namespace {

TEST(CommandLineTest, WordsAreReadWholeAndWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> words;
    DoorAction action;
    const char* config;
    bool local, fossil;
    int irq;
  } const cases[] = {
      {{"/bbs/QLIST.CFG", "/FD"}, DoorAction::kCall, "/bbs/QLIST.CFG", false, true, 0},
      {{"qlist.cfg", "/5"}, DoorAction::kCall, "qlist.cfg", false, false, 5},
      {{"qlist.cfg", "/15"}, DoorAction::kCall, "qlist.cfg", false, false, 15},
      // A path that holds the letters of a word is still a path.
      {{"/usr/local/bbs/QLIST.CFG", "/FD"},
       DoorAction::kCall,
       "/usr/local/bbs/QLIST.CFG",
       false,
       true,
       0},
      {{"/LOCALBBS/QLIST.CFG", "/4"}, DoorAction::kCall, "/LOCALBBS/QLIST.CFG", false, false, 4},
      {{"/home/fdoors/qlist.cfg", "/3"},
       DoorAction::kCall,
       "/home/fdoors/qlist.cfg",
       false,
       false,
       3},
      // A path starting with digits after its slash is no interrupt number.
      {{"/2024/qlist.cfg", "/FD"}, DoorAction::kCall, "/2024/qlist.cfg", false, true, 0},
      {{"LOCAL"}, DoorAction::kCall, "", true, false, 0},
      {{"local"}, DoorAction::kCall, "", true, false, 0},
      {{"qlist.cfg", "Local"}, DoorAction::kCall, "qlist.cfg", true, false, 0},
      {{"/fd", "qlist.cfg"}, DoorAction::kCall, "qlist.cfg", false, true, 0},
      {{"a path/with blanks.cfg", "/FD"},
       DoorAction::kCall,
       "a path/with blanks.cfg",
       false,
       true,
       0},
      {{"--help"}, DoorAction::kHelp, "", false, false, 0},
      {{"qlist.cfg", "-h"}, DoorAction::kHelp, "qlist.cfg", false, false, 0},
      {{"--check", "qlist.cfg", "--help"}, DoorAction::kHelp, "qlist.cfg", false, false, 0},
      {{"--VERSION"}, DoorAction::kVersion, "", false, false, 0},
      {{"--check", "/bbs/qlist.cfg", "/fd"}, DoorAction::kCheck, "/bbs/qlist.cfg", false, true, 0},
      {{"--who"}, DoorAction::kWho, "", false, false, 0},
      {{"--attach", "3"}, DoorAction::kAttach, "3", false, false, 0},
  };
  for (const Case& c : cases) {
    const DoorArguments a = ParseDoorArguments(c.words);
    const std::string trace = ::testing::PrintToString(c.words);
    EXPECT_EQ(a.action, c.action) << trace;
    EXPECT_EQ(a.config_path, c.config) << trace;
    EXPECT_EQ(a.local, c.local) << trace;
    EXPECT_EQ(a.fossil, c.fossil) << trace;
    EXPECT_EQ(a.irq, c.irq) << trace;
    EXPECT_TRUE(a.unknown.empty()) << trace;
  }
}

TEST(CommandLineTest, TheInterruptFromTheEnvironmentNeedsASlashOrStarWord) {
  const char* saved = std::getenv("IRQ");
  const std::string old = saved != nullptr ? saved : "";
  setenv("IRQ", "7", 1);
  struct Case {
    std::vector<std::string> words;
    int irq;
  } const cases[] = {
      {{"qlist.cfg", "/4", "%IRQ%"}, 7}, {{"qlist.cfg", "/%IRQ%"}, 7},
      {{"qlist.cfg", "*", "%irq%"}, 7},  {{"qlist.cfg", "%IRQ%"}, 0},
      {{"/bbs/qlist.cfg", "%IRQ%"}, 0},  // the path's slashes do not count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseDoorArguments(c.words).irq, c.irq) << ::testing::PrintToString(c.words);
  }
  if (saved != nullptr) {
    setenv("IRQ", old.c_str(), 1);
  } else {
    unsetenv("IRQ");
  }
}

TEST(CommandLineTest, WordsItDoesNotKnowAreKeptApart) {
  const DoorArguments a = ParseDoorArguments({"qlist.cfg", "/FD", "extra", "--whatever"});
  EXPECT_EQ(a.config_path, "qlist.cfg");
  EXPECT_EQ(a.unknown, (std::vector<std::string>{"extra", "--whatever"}));
}

TEST(CommandLineTest, ATailSplitsAtBlanks) {
  EXPECT_EQ(SplitCommandTail("  QLIST.CFG   /FD "), (std::vector<std::string>{"QLIST.CFG", "/FD"}));
  EXPECT_TRUE(SplitCommandTail("   ").empty());
}

}  // namespace
}  // namespace gatehouse
