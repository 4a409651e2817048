#include "screen/file_tests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/door_test.h"

namespace gatehouse::testing {
namespace {

namespace fs = std::filesystem;

class FileTestsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/file_tests_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::ofstream(dir_ / "list.txt") << "data\n";
    fs::create_directory(dir_ / "sub");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string At(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(FileTestsTest, AnswersForNames) {
  struct {
    std::string name;
    int missing, canOpen;
  } cases[] = {
      {"", -1, 0},
      {std::string(1, '\0'), -1, 0},
      {At("list.txt"), 0, -1},
      {At("list.txt") + std::string(1, '\0'), 0, -1},
      {At("LIST.TXT"), 0, -1},
      {At("nothing.txt"), -1, 0},
      {At("sub"), 0, 0},  // a directory exists but is no file to read
      {At("sub/list.txt"), -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FileMissing(c.name), c.missing) << c.name;
    EXPECT_EQ(FileCanOpen(c.name), c.canOpen) << c.name;
  }
}

TEST_F(FileTestsTest, OpenTestLooksAtTheFirst79CharactersOnly) {
  const std::string prefix = At("");
  ASSERT_LT(prefix.size(), 70u);
  const std::string name79 = prefix + std::string(79 - prefix.size(), 'n');
  std::ofstream(name79) << "x";
  const std::string name100 = name79 + std::string(21, 'z');
  EXPECT_EQ(FileCanOpen(name100), -1);
  EXPECT_EQ(FileMissing(name100), -1) << "the existence test takes the whole name";
}

}  // namespace
}  // namespace gatehouse::testing
