// Several nodes of one board share one BBSLIST.TXT: doors adding listings and
// sorting at the same time must lose no line and tear none.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

std::string NodeDoorSys(int node) {
  std::string out = "COM1:\n19200\n8\n" + std::to_string(node) + "\n19200\nY\nN\nN\nN\n";
  out += "CALLER " + std::to_string(node) + "\nTOWN\n\n\nPW\n100\n1\n01/01/93\n3600\n60\nGR\n";
  return out;  // the rest of the 52 lines read as empty
}

std::string Entry(int node, int k) {
  char buf[96];
  std::snprintf(buf, sizeof buf,
                "%03d-555-%04d  Node Town, NH         Board %d of node %d  &=", 200 + node, k, k,
                node);
  return buf;
}

TEST(ConcurrentAdd, EightDoorsAddingFiftyListingsEachLoseNothing) {
  constexpr int kDoors = 8;
  constexpr int kEach = 50;
  TempDir dir;
  const std::string seed = "100-555-0000  Seed, MA               Seed Board  @\r\n";
  dir.Write("BBSLIST.TXT", seed);
  for (int node = 1; node <= kDoors; ++node) {
    const std::string sub = "node" + std::to_string(node);
    std::filesystem::create_directory(dir.File(sub));
    dir.Write(sub + "/DOOR.SYS", NodeDoorSys(node));
    dir.Write(sub + ".CFG", dir.File(sub) + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  }

  std::atomic<int> failures{0};
  std::vector<std::thread> doors;
  for (int node = 1; node <= kDoors; ++node) {
    doors.emplace_back([&, node] {
      DoorProcess door(dir.path(), {dir.File("node" + std::to_string(node) + ".CFG"), "/FD"});
      std::size_t at = 0;
      auto wait = [&](std::string_view needle) {
        at = door.WaitFor(needle, 60000, at);
        return at != std::string::npos;
      };
      bool ok = door.AnswerAnsiQuery(60000) && wait("Choose Option Wanted");
      for (int k = 0; ok && k < kEach; ++k) {
        door.Send("A");
        ok = wait("-----BBS-Name-&-Codes-------------------!");
        if (!ok) break;
        door.Send(Entry(node, k) + "\r");
        ok = wait("Choose Option Wanted");
      }
      if (ok) {
        door.Send("Q");
        ok = door.Wait(60000) == 0;
      }
      if (!ok) ++failures;
    });
  }
  for (auto& t : doors) t.join();
  ASSERT_EQ(failures.load(), 0);

  const std::string list = dir.Read("BBSLIST.TXT");
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < list.size()) {
    const std::size_t end = list.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without CR LF: torn";
    lines.push_back(list.substr(start, end - start));
    start = end + 2;
  }
  std::set<std::string> expected = {seed.substr(0, seed.size() - 2)};
  for (int node = 1; node <= kDoors; ++node) {
    for (int k = 0; k < kEach; ++k) expected.insert(Entry(node, k));
  }
  EXPECT_EQ(lines.size(), expected.size());
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()), expected);
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << "the last sort ran over every line";
}

}  // namespace
}  // namespace gatehouse::e2e
