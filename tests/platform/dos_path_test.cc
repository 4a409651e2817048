#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

namespace gatehouse {
namespace {

namespace fs = std::filesystem;

std::string DosForm(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "dospath-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    for (const char* dir : {"PCB", "Mixed/Sub", "DATA", "Data", "data2"}) {
      fs::create_directories(root_ + "/" + dir);
    }
    for (const char* file : {"PCB/PCBOARD.SYS", "door.sys", "Mixed/Sub/list.txt", "DATA/f",
                             "Data/f", "Data/g", "data2/x"}) {
      std::ofstream(root_ + "/" + file) << "x";
    }
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string root_;
};

TEST_F(DosPathTest, FindsEachComponentWithoutRegardToCase) {
  const std::string r = root_;
  struct Case {
    std::string dos;
    std::string linux_path;
  } const cases[] = {
      // Exact names pass through; backslashes and a drive letter are DOS form.
      {"C:" + DosForm(r) + "\\PCB\\PCBOARD.SYS", r + "/PCB/PCBOARD.SYS"},
      {r + "/PCB/PCBOARD.SYS", r + "/PCB/PCBOARD.SYS"},
      // Every component in any case, the temporary folder's own included.
      {"c:" + DosForm(Upper(r)) + "\\mixed\\SUB\\LIST.TXT", r + "/Mixed/Sub/list.txt"},
      {DosForm(r) + "\\pcb\\pcboard.sys", r + "/PCB/PCBOARD.SYS"},
      {r + "/DOOR.SYS", r + "/door.sys"},
      // A missing last component keeps its name: a new file is created as named.
      {r + "\\MIXED\\SUB\\NEW.TXT", r + "/Mixed/Sub/NEW.TXT"},
      // Below a missing directory nothing is looked up.
      {r + "\\NOPE\\sub\\list.txt", r + "/NOPE/sub/list.txt"},
      // Several matches: the exact one wins, else the first in byte order.
      {r + "/Data/g", r + "/Data/g"},
      {r + "/data/F", r + "/DATA/f"},
      {r + "/DATA2/X", r + "/data2/x"},
      // Dot components are kept.
      {r + "\\mixed\\..\\DOOR.SYS", r + "/Mixed/../door.sys"},
      {r + "\\PCB\\", r + "/PCB/"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveDosPath(c.dos), c.linux_path) << c.dos;
}

TEST_F(DosPathTest, RelativeNamesResolveInTheCurrentDirectory) {
  const fs::path previous = fs::current_path();
  fs::current_path(root_);
  struct Case {
    const char* dos;
    const char* linux_path;
  } const cases[] = {
      {"pcb\\pcboard.sys", "PCB/PCBOARD.SYS"},
      {"C:DOOR.SYS", "door.sys"},
      {"C:\\", "/"},
      {"BBSLIST.TXT", "BBSLIST.TXT"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveDosPath(c.dos), c.linux_path) << c.dos;
  fs::current_path(previous);
}

}  // namespace
}  // namespace gatehouse
