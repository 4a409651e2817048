#include "app/menu.h"

#include <gtest/gtest.h>

#include <string>

#include "app/box.h"
#include "app/list_fixture.h"

namespace qlist::testing {
namespace {

const std::string kList = "617-555-1234  Boston MA              The Hub BBS  &=!\r\n";

class MenuTest : public ListTest {
 protected:
  void SetUp() override {
    ListTest::SetUp();
    WriteList(kList);
  }
};

TEST_F(MenuTest, TheMenuIsOneBrownPrintAtRowTwoColumnTen) {
  const std::string top = "   \xC9" + std::string(38, '\xCD') + "\xBB\r\n";
  const std::string rule = "            \xC7" + std::string(38, '\xC4') + "\xB6\r\n";
  const std::string bottom = "            \xC8" + std::string(38, '\xCD') + "\xBC\r\n";
  auto inner = [](const char* text) { return "            \xBA" + std::string(text) + "\xBA\r\n"; };
  const std::string box = top + inner("      Choose Option Wanted            ") + rule +
                          inner("  [A]dd a BBS to List                 ") +
                          inner("  [G]et A List By Area Of Interest!   ") +
                          inner("  [L]ook For BBS's in ONE State       ") +
                          inner("  [Q]uit Back To The BBS              ") +
                          inner("  [S]how BBS's In ONE Area Code       ") +
                          inner("  [V]iew The Full BBS List            ") + bottom + "\r\n";
  EXPECT_EQ(Visible(MenuText()), Visible(box));

  caller().Type("x");
  MenuRound();
  const std::string sent = TakeSent();
  EXPECT_EQ(Visible(sent.substr(0, sent.find(box) + box.size() + 4)),
            Visible("\x1b[1;37;40m\x1b[2J\x1b[H\x1b[2;10f\x1b[0;33;40m" + box + "\x1b[0m"));

  // On the sysop's screen the box's left edge is column 13 on rows 2 to 11,
  // brown on black.
  const std::string edges = "\xC9\xBA\xC7\xBA\xBA\xBA\xBA\xBA\xBA\xC8";
  for (int row = 2; row <= 11; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(screen().At(row, 13).ch, static_cast<std::uint8_t>(edges[row - 2]));
    EXPECT_EQ(screen().At(row, 13).attr, 0x06);
    EXPECT_EQ(screen().At(row, 12).ch, ' ');
    EXPECT_EQ(screen().At(row, 52).ch, row == 2 ? 0xBB : row == 11 ? 0xBC : row == 4 ? 0xB6 : 0xBA);
  }
  EXPECT_EQ(Row(4), "            \xC7" + std::string(38, '\xC4') + "\xB6");
}

TEST_F(MenuTest, QuitInEitherCaseEndsTheDoorWithTheGoodbye) {
  for (const char* key : {"Q", "q"}) {
    SCOPED_TRACE(key);
    caller().sent.clear();
    caller().Type(key);
    EXPECT_TRUE(Ends([] { MenuRound(); }));
    const std::string sent = caller().sent;
    EXPECT_NE(sent.find("Thank you for using "), std::string::npos) << Visible(sent);
    // No Enter was needed: the key alone ended the choice.
    EXPECT_EQ(Now(), 0);
    caller().Open({.fossil = true});
  }
}

TEST_F(MenuTest, UnknownKeysAndTheTimeOutReturnForARedrawWithoutAWord) {
  struct Case {
    const char* name;
    std::string key;  // "" = nothing typed
    std::int64_t elapsed_ms;
  } cases[] = {
      {"unknown key", "z", 0}, {"Enter", "\r", 0}, {"nothing for 30 seconds", "", Sec(31)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int64_t start = Now();
    TakeSent();
    if (!c.key.empty()) caller().Type(c.key);
    EXPECT_FALSE(Ends([] { MenuRound(); }));
    EXPECT_EQ(Now() - start, c.elapsed_ms);
    const std::string sent = TakeSent();
    EXPECT_EQ(sent.find('\a'), std::string::npos);
    EXPECT_EQ(Events(sent).size(), 2u) << "the clear and the box, nothing else";
    EXPECT_EQ(List(), kList);
  }
}

TEST_F(MenuTest, AMissingListEndsTheDoorAfterAnyKey) {
  std::filesystem::remove("BBSLIST.TXT");
  for (const char* key : {"x", "S"}) {
    SCOPED_TRACE(key);
    TakeSent();
    caller().Type(key);
    EXPECT_TRUE(Ends([] { MenuRound(); }));
    const std::string sent = TakeSent();
    EXPECT_NE(sent.find("\x1b[1;37;40m\x1b[2J\x1b[H\x1b[10;10f\x1b[0;31;40m"
                        "ERROR : BBSLIST.TXT is MISSING!!! INFORM SYSOP!\x1b[0m\r\n"),
              std::string::npos)
        << Visible(sent);
    EXPECT_NE(sent.find("Thank you for using "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("BBSLIST.TXT"));
    caller().Open({.fossil = true});
  }
}

TEST_F(MenuTest, TheListIsFoundUnderAnyCaseOfItsName) {
  std::filesystem::rename("BBSLIST.TXT", "BbsList.Txt");
  caller().Type("s617\r\r");
  EXPECT_FALSE(Ends([] { MenuRound(); }));
  EXPECT_NE(TakeSent().find("\x1b[1;1f\x1b[0;33;40m617-555-1234"), std::string::npos);
}

TEST_F(MenuTest, EachMenuKeyRunsItsOptionInEitherCase) {
  // Each option shows its own first words after the menu; every one returns.
  struct Case {
    const char* keys;  // the choice and what the option then needs
    const char* shows;
  } cases[] = {
      {"v\r", "617-555-1234"},
      {"S\r\r", "Enter the Three digit Area Code"},
      {"l\r\r", "Enter the Two Letter State Code"},
      {"G\r\r", "Enter the Code Symbol"},
      {"a", "OK, Enter BBS Number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TakeSent();
    caller().FlushInput();
    caller().Type(c.keys);
    caller().At(Now() + Sec(1), "\r");
    EXPECT_FALSE(Ends([] { MenuRound(); }));
    EXPECT_NE(TakeSent().find(c.shows), std::string::npos);
  }
}

}  // namespace
}  // namespace qlist::testing
