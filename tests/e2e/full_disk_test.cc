// Writes that cannot complete: a file-size limit (ulimit -f) or a full file
// system while the caller adds a listing or the door writes the drop file
// back. The list stays byte for byte as it was (never a part of a line),
// the drop file is the old one or the new one, GHOUSE.ERR holds whole lines,
// no temporary file is left, and the door still ends with 0. And what
// writers killed midway left beside the list and the drop file is cleared
// by the next call.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/caller_bytes.h"
#include "e2e/door_process.h"

namespace gatehouse::e2e {
namespace {

const std::string kEntry = "413-555-7777  Westfield MA           Whip City Link  =!";
const std::string kGuide =
    "###-###-####  !-City-&-State--------!-----BBS-Name-&-Codes-------------------!";

// A list of whole CR LF lines exactly `size` bytes long.
std::string ListOfSize(std::size_t size) {
  std::string list;
  for (int i = 100; list.size() + 62 + 40 <= size; ++i) {
    list += std::to_string(i) + "-555-0000  Filler Town ZZ  Filler Board " + std::to_string(i) +
            std::string(60 - 43 - 2 * std::to_string(i).size(), ' ') + "#\r\n";
  }
  const std::size_t last = size - list.size() - 2;
  list += "999-555-9999  Last Town ZZ  " + std::string(last - 28, 'x') + "\r\n";
  return list;
}

// The call's files in `dir`, in its folder `node` ("" for `dir` itself): the
// configuration, the drop file and the list.
void SeedNode(const TempDir& dir, const std::string& node, const std::string& list) {
  const std::string at = node.empty() ? "" : node + "/";
  dir.Write(at + "QLIST.CFG", dir.File(at + "DOOR.SYS") + "\r\nTestBBS\r\nPat\r\nSysop\r\n");
  dir.Write(at + "DOOR.SYS", AnsiCallerDoorSys());
  dir.Write(at + "BBSLIST.TXT", list);
}

enum class Step { kAdd, kQuit };

// Plays the call to the menu, then either adds kEntry (which cannot be
// saved: the caller is told so and goes back to the menu) or goes straight
// on, and quits; the door's exit code.
int PlayCall(DoorProcess& door, Step step) {
  if (!door.AnswerAnsiQuery(30000)) return -3;
  std::size_t at = door.WaitFor("Choose Option Wanted", 40000);
  if (at == std::string::npos) return -4;
  if (step == Step::kAdd) {
    door.Send("A");
    if ((at = door.WaitFor(kGuide, 20000, at)) == std::string::npos) return -5;
    door.Send(kEntry + "\r");
    if ((at = door.WaitFor("Sorry, the list could not be saved", 20000, at)) == std::string::npos) {
      return -6;
    }
    door.Send("\r");
    if (door.WaitFor("Choose Option Wanted", 20000, at) == std::string::npos) return -7;
  }
  door.Send("Q");
  return door.Wait(60000);
}

// GHOUSE.ERR: `old`, then one whole log line of a full disk (error 61).
void ExpectWholeErrorLines(const std::string& got, const std::string& old) {
  ASSERT_EQ(got.substr(0, old.size()), old);
  const std::vector<std::string> lines = CrLfLines(got.substr(old.size()));
  ASSERT_EQ(lines.size(), 1u) << got;
  static const std::regex kLine(
      R"(Gatehouse: ERROR #  61  in Line \d+  ON \d\d-\d\d-\d{4} AT \d\d:\d\d:\d\d)");
  EXPECT_TRUE(std::regex_match(lines[0], kLine)) << lines[0];
}

// The names in `dir` beyond `expected`.
std::vector<std::string> Extra(const std::string& dir, const std::set<std::string>& expected) {
  std::vector<std::string> extra;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    if (!expected.count(name)) extra.push_back(name);
  }
  return extra;
}

const std::set<std::string> kCallFiles = {"QLIST.CFG",       "DOOR.SYS",   "BBSLIST.TXT",
                                          "BBSLIST.TXT.LCK", "GHOUSE.ERR", "stderr.log",
                                          "filler",          "QLIST.LOG"};

TEST(FileSizeLimit, AnAddOrAWriteBackCutShortLeavesWholeFiles) {
  const std::string list = ListOfSize(600);
  struct Case {
    const char* name;
    Step step;
    rlim_t limit;
    bool written_back;  // the drop file fits under the limit
  } const cases[] = {
      {"an add that would pass the limit", Step::kAdd, list.size() + 10, true},
      {"a drop file larger than the limit", Step::kQuit, 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SeedNode(dir, "", list);
    const std::string door_sys = dir.Read("DOOR.SYS");
    DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
    // As `ulimit -f` in the board's script would set it.
    const rlimit rl{c.limit, c.limit};
    ASSERT_EQ(prlimit(door.pid(), RLIMIT_FSIZE, &rl, nullptr), 0) << std::strerror(errno);

    EXPECT_EQ(PlayCall(door, c.step), 0);
    EXPECT_EQ(dir.Read("BBSLIST.TXT"), list);
    if (c.written_back) {
      EXPECT_NE(dir.Read("DOOR.SYS"), door_sys);
      EXPECT_FALSE(dir.Exists("GHOUSE.ERR"));
      // The listing is kept for the sysop to add by hand.
      EXPECT_NE(dir.Read("QLIST.LOG").find(kEntry), std::string::npos) << dir.Read("QLIST.LOG");
    } else {
      EXPECT_EQ(dir.Read("DOOR.SYS"), door_sys);  // the error trap writes nothing back
      ExpectWholeErrorLines(dir.Read("GHOUSE.ERR"), "");
    }
    EXPECT_EQ(Extra(dir.path(), kCallFiles), std::vector<std::string>{});
  }
}

// A small tmpfs of its own, mounted for the life of the object.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& at) : at_(at) {
    std::filesystem::create_directory(at_);
    if (mount("tmpfs", at_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k,mode=0755") == 0) {
      mounted_ = true;
    } else {
      why_ = std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }

  // Takes every free block with a file of its own.
  void Fill() const {
    std::ofstream filler(at_ + "/filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size()) && filler.flush()) {
    }
  }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string why_;
};

TEST(FullFileSystem, AnAddOrAWriteBackOnAFullDiskLeavesWholeFiles) {
  // The list's last block has 20 bytes free: the entry's first 20 bytes fit,
  // the rest does not.
  const std::string list = ListOfSize(4096 - 20);
  const std::string old_log = "Gatehouse: ERROR #  53  in Line 30  ON 12-10-1993 AT 18:07:45\r\n";
  for (const Step step : {Step::kAdd, Step::kQuit}) {
    SCOPED_TRACE(step == Step::kAdd ? "adding" : "writing the drop file back");
    TempDir dir;
    const std::string node = dir.File("node");
    SmallFileSystem fs(node);
    if (!fs.mounted()) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here (" << fs.why()
                   << "); the file-size limit test covers the same writes";
    }
    SeedNode(dir, "node", list);
    dir.Write("node/GHOUSE.ERR", old_log);
    const std::string door_sys = dir.Read("node/DOOR.SYS");
    fs.Fill();

    DoorProcess door(node, {node + "/QLIST.CFG", "/FD"});
    // The add is refused and the call goes on; the drop file's write-back at
    // the end meets the full disk too.
    EXPECT_EQ(PlayCall(door, step), 0);
    EXPECT_EQ(dir.Read("node/BBSLIST.TXT"), list);
    EXPECT_EQ(dir.Read("node/DOOR.SYS"), door_sys);
    ExpectWholeErrorLines(dir.Read("node/GHOUSE.ERR"), old_log);
    EXPECT_EQ(Extra(node, kCallFiles), std::vector<std::string>{});
  }
}

// Writers killed midway (a sort, a door writing its drop file back) left
// their temporary files; the next call clears them away as it takes the
// list's lock and writes the drop file.
TEST(KilledWriters, TheNextCallRemovesTheirTemporaryFiles) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("node1"));
  const std::string list = ListOfSize(600);
  dir.Write("QLIST.CFG", dir.File("node1") + "/DOOR.SYS\r\nTestBBS\r\nPat\r\nSysop\r\n");
  dir.Write("node1/DOOR.SYS", AnsiCallerDoorSys());
  dir.Write("BBSLIST.TXT", list);
  for (const char* debris : {"BBSLIST.TXT.gatehouse-k3Vq9Z", "BBSLIST.TXT.gatehouse-000000",
                             "node1/DOOR.SYS.gatehouse-Ab12Cd"}) {
    dir.Write(debris, "half a file");
  }
  dir.Write("BBSLIST.TXT.old", "the sysop's own copy");

  DoorProcess door(dir.path(), {dir.File("QLIST.CFG"), "/FD"});
  ASSERT_TRUE(door.AnswerAnsiQuery(30000));
  std::size_t at = door.WaitFor("Choose Option Wanted", 40000);
  ASSERT_NE(at, std::string::npos);
  door.Send("A");
  ASSERT_NE(at = door.WaitFor(kGuide, 20000, at), std::string::npos);
  door.Send(kEntry + "\r");
  ASSERT_NE(door.WaitFor("Choose Option Wanted", 20000, at), std::string::npos);
  door.Send("Q");
  EXPECT_EQ(door.Wait(30000), 0);

  EXPECT_EQ(Extra(dir.path(), {"QLIST.CFG", "BBSLIST.TXT", "BBSLIST.TXT.LCK", "BBSLIST.TXT.old",
                               "stderr.log", "node1", "QLIST.LOG"}),
            std::vector<std::string>{});
  EXPECT_EQ(Extra(dir.File("node1"), {"DOOR.SYS"}), std::vector<std::string>{});
  EXPECT_NE(dir.Read("BBSLIST.TXT").find(kEntry), std::string::npos);
  EXPECT_EQ(CrLfLines(dir.Read("node1/DOOR.SYS")).size(), 52u);
}

}  // namespace
}  // namespace gatehouse::e2e
